#!/usr/bin/env bash
# Builds the Debian package dist/lumosms_<version>_<arch>.deb from this tree and checks it with
# lintian. Install it with: sudo apt install ./dist/lumosms_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2 --target lumosms lumosms-cli gateway-sim
rm -rf dist/_CPack_Packages dist/lumosms_*.deb
cpack --config build/CPackConfig.cmake -B "$PWD/dist"
rm -rf dist/_CPack_Packages
lintian --fail-on error dist/lumosms_*.deb
ls dist/lumosms_*.deb
