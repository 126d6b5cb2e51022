#!/usr/bin/env bash
# Builds the pasted-text reader fuzzer with clang and runs it for a bounded time, seeded with the
# pasted-report fixtures. Usage: tests/fuzz/run_paste_fuzz.sh BUILD_DIR [SECONDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: run_paste_fuzz.sh BUILD_DIR [SECONDS]}
seconds=${2:-20}

if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None >/dev/null
fi
cmake --build "$build" -j2 --target paste_fuzzer

corpus="$build/corpus"
rm -rf "$corpus"
mkdir -p "$corpus"
# Each seed: the line picker's three lines (1, 4, 8), then a pasted report.
for f in "$here"/../fixtures/yapistir_*.txt; do
  { printf '\001\004\010'; cat "$f"; } >"$corpus/$(basename "$f")"
done

export ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1
exec "$build/paste_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -print_final_stats=1 "$corpus"
