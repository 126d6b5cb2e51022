#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need, when any is missing.
# The one list of packages lives here; both README commands call this script.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql libqt6svg6
  qt6-webengine-dev
  libfreexl-dev libquazip1-qt6-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev sqlite3
  libxlsxwriter-dev libspreadsheet-writeexcel-perl xlsx2csv
  clang libclang-rt-14-dev
  curl openssl xvfb xauth openbox libxcb1-dev fonts-dejavu-core
  postgresql
  dpkg-dev lintian appstream desktop-file-utils librsvg2-bin
)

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
