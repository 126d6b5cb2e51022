#!/usr/bin/env bash
# Installs the Debian packages the program, its build and its tests need, when any is missing.
# The one list of packages lives here; both README commands call this script.
# Usage: scripts/deps.sh [run]   (run: only what building and running the program needs)
set -euo pipefail

# Building and running the program (the demo included).
RUN_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql libqt6svg6
  qt6-webengine-dev qt6-translations-l10n
  libquazip1-qt6-dev zlib1g-dev
  libsqlite3-dev libpq-dev
  xvfb xauth fonts-dejavu-core
)
# What the tests, benchmarks, fixtures and the package check add.
TEST_PACKAGES=(
  libgtest-dev libgmock-dev libbenchmark-dev
  libfreexl-dev
  sqlite3
  libxlsxwriter-dev libspreadsheet-writeexcel-perl xlsx2csv
  clang libclang-rt-14-dev clang-format clang-tidy
  curl openssl python3 openbox libxcb1-dev
  postgresql libpq-dev
  dpkg-dev lintian appstream desktop-file-utils librsvg2-bin
)

PACKAGES=("${RUN_PACKAGES[@]}")
[ "${1:-}" = "run" ] || PACKAGES+=("${TEST_PACKAGES[@]}")

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}" </dev/null
fi
