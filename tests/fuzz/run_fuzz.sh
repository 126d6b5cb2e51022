#!/usr/bin/env bash
# Builds the workbook reader fuzzer with clang and runs it for a bounded time, seeded with the
# fixtures. Usage: tests/fuzz/run_fuzz.sh BUILD_DIR [SECONDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: run_fuzz.sh BUILD_DIR [SECONDS]}
seconds=${2:-20}

if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None >/dev/null
fi
cmake --build "$build" -j2 --target sheet_fuzzer

corpus="$build/corpus"
rm -rf "$corpus"
mkdir -p "$corpus"
cp "$here"/../fixtures/*.xls "$here"/../fixtures/*.xlsx "$here"/../fixtures/real/*.xls "$corpus"/
printf '\001<?xml version="1.0"?><worksheet><dimension ref="A1:C3"/><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>Ad &amp; Soyad</t></is></c><c r="B1" s="2"><v>45362.5</v></c></row><row r="3"><c r="C3" t="s"><v>2</v></c><c t="b"><v>1</v></c><c t="e"><v>#N/A</v></c><c t="str"><f>A1</f><v>x</v></c><c t="d"><v>2024-03-11</v></c></row></sheetData></worksheet>' >"$corpus/seed_sheet"
printf '\002<sst count="3"><si><t xml:space="preserve"> bir </t></si><si><r><t>i</t></r><r><t>ki</t></r><rPh><t>x</t></rPh></si><si><t><![CDATA[&#x131;]]>&#305;</t></si><!-- c --></sst>' >"$corpus/seed_strings"

export ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0"
exec "$build/sheet_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -print_final_stats=1 "$corpus"
