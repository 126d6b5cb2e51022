#!/usr/bin/env bash
# Builds the OpenDocument reader fuzzer with clang and runs it for a bounded time, seeded with the
# .ods and .fods fixtures. Usage: tests/fuzz/run_ods_fuzz.sh BUILD_DIR [SECONDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: run_ods_fuzz.sh BUILD_DIR [SECONDS]}
seconds=${2:-20}

if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None >/dev/null
fi
cmake --build "$build" -j2 --target ods_fuzzer

corpus="$build/corpus"
rm -rf "$corpus"
mkdir -p "$corpus"
cp "$here"/../fixtures/*.ods "$here"/../fixtures/*.fods "$here"/../fixtures/ods-corpus/*.ods "$corpus"/
# The content.xml of a package, with the cell kinds, repeats, merges and paragraph pieces.
printf '\001<?xml version="1.0"?><office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:calcext="urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0"><office:body><office:spreadsheet><table:table table:name="Sayfa1"><table:table-header-rows><table:table-row><table:table-cell office:value-type="string" table:number-columns-spanned="2"><text:p>Ad<text:s text:c="2"/>Soyad</text:p></table:table-cell><table:covered-table-cell office:value-type="float" office:value="3"/><table:table-cell office:value-type="date" office:date-value="2024-03-11T08:30:00"/></table:table-row></table:table-header-rows><table:table-row table:number-rows-repeated="3"><table:table-cell office:value-type="time" office:time-value="PT25H10M"/><table:table-cell office:value-type="boolean" office:boolean-value="true" table:number-columns-repeated="2"/><table:table-cell table:formula="of:=1/0" office:value-type="float" office:value="0" calcext:value-type="error"><text:p>#DIV/0!</text:p></table:table-cell><table:table-cell office:value-type="percentage" office:value="0.5"><office:annotation><text:p>not</text:p></office:annotation><text:p>a<text:tab/>b<text:line-break/>c</text:p></table:table-cell></table:table-row><table:table-row table:number-rows-repeated="1048570"><table:table-cell table:number-columns-repeated="16384"/></table:table-row></table:table></office:spreadsheet></office:body></office:document-content>' >"$corpus/seed_content"

export ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0"
exec "$build/ods_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -print_final_stats=1 "$corpus"
