#!/usr/bin/env bash
# out-parser: parse_out_file on a generated 500 MB FDS .out file against `wc -l` on the same
# file, both with a warm page cache, interleaved, best of N runs each; then the peak memory of
# the reader on files with different numbers of points. Last line: the time ratio ours/wc.
#
# Data is generated once under bench/data/out-parser/ and reused. OUT_PARSER_RUNS sets N
# (default 9; small size 2); OUT_PARSER_MB the size of the two large files in MB (default 500;
# small size 8), the third being a tenth of it (at least 1).
set -euo pipefail
root="${VASKOR_ROOT:?}"
build="${VASKOR_BUILD:?}"
bin="$build/bench/out-parser"
if [ ! -x "$bin/out_parser_bench" ] || [ ! -x "$bin/out_parser_gen" ]; then
  echo "out-parser: no drivers under $bin (build the release preset first)" >&2
  exit 1
fi
data="$root/bench/data/out-parser"
if [ -n "${VASKOR_BENCH_SMALL:-}" ]; then
  runs="${OUT_PARSER_RUNS:-2}" mb="${OUT_PARSER_MB:-8}"
else
  runs="${OUT_PARSER_RUNS:-9}" mb="${OUT_PARSER_MB:-500}"
fi
mkdir -p "$data"

# name megabytes meshes-per-block
files=("main $mb 8" "dense $mb 1" "small $(( mb >= 10 ? mb / 10 : 1 )) 8")
declare -A path
for entry in "${files[@]}"; do
  read -r name mb meshes <<<"$entry"
  path[$name]="$data/fds-${meshes}mesh-${mb}MB.out"
  if [ ! -s "${path[$name]}" ]; then
    echo "generating ${path[$name]}"
    "$bin/out_parser_gen" "${path[$name]}.tmp" "$mb" "$meshes"
    mv "${path[$name]}.tmp" "${path[$name]}"
  fi
done
main="${path[main]}"

elapsed() {  # elapsed seconds of one run of the command, output discarded
  local start=$EPOCHREALTIME
  "$@" >/dev/null
  local end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }'
}
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'; }

cat "$main" >/dev/null  # warm the page cache
"$bin/out_parser_bench" "$main" >/dev/null
best_wc=""
best_ours=""
for ((i = 0; i < runs; i++)); do
  best_wc=$(min "$best_wc" "$(elapsed wc -l "$main")")
  best_ours=$(min "$best_ours" "$(elapsed "$bin/out_parser_bench" "$main")")
done

size=$(stat -c %s "$main")
lines=$(wc -l <"$main")
echo "file: $main ($size bytes, $lines lines)"
echo "reader: $("$bin/out_parser_bench" "$main")"
awk -v s="$size" -v w="$best_wc" -v o="$best_ours" -v n="$runs" 'BEGIN {
  printf "best of %d: wc -l %.3f s (%.0f MB/s), parse_out_file %.3f s (%.0f MB/s)\n",
         n, w, s / w / 1e6, o, s / o / 1e6 }'

echo "peak memory by number of points:"
for name in small main dense; do
  printf "  %-48s %s\n" "$(basename "${path[$name]}")" "$("$bin/out_parser_bench" "${path[$name]}")"
done
printf "  %-48s %s\n" "room_fire.out (fixture)" \
  "$("$bin/out_parser_bench" "$root/dorn-core/tests/fixtures/room_fire.out")"

awk -v w="$best_wc" -v o="$best_ours" 'BEGIN { printf "ratio ours/wc: %.2f\n", o / w }'
