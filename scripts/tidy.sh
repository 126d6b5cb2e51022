#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy) over the sources of src/, with a compile database of its own: a
# configure without precompiled headers (GCC's PCH flags mean nothing to clang) whose moc files
# are generated first. Usage: scripts/tidy.sh [BUILD_DIR]   (default: build-tidy)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-tidy}
CLANG_TIDY=${CLANG_TIDY:-$(command -v clang-tidy-14 || command -v clang-tidy)}
jobs=${LUMO_TIDY_JOBS:-$(nproc)}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLUMO_PCH=OFF -DLUMO_BUILD_TESTS=OFF \
  -DLUMO_BUILD_BENCH=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
mapfile -t autogen < <(ninja -C "$dir" -t targets all | sed -n 's/^\([^:]*_autogen\): phony$/\1/p' | sort -u)
ninja -C "$dir" "${autogen[@]}" >/dev/null
mapfile -t files < <(git ls-files 'src/*.cpp')
printf '%s\0' "${files[@]}" | xargs -0 -n 4 -P "$jobs" "$CLANG_TIDY" -p "$dir" --quiet
