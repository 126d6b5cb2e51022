#!/usr/bin/env bash
# Builds everything, runs every test, then checks formatting and clang-tidy. Usage: scripts/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMO_WERROR=ON -DLUMO_BUILD_TESTS=ON -DLUMO_BUILD_BENCH=ON
cmake --build build -j2
export QT_QPA_PLATFORM=offscreen
status=0
ctest --test-dir build -j2 --output-on-failure --timeout 300 || status=$?
# The formatter's and clang-tidy's gates, after the tests so that a failure of theirs still
# leaves the test results; either one fails the run.
cmake --build build --target format-check || status=1
LUMO_TIDY_JOBS=2 ./scripts/tidy.sh build-tidy || status=1
exit $status
