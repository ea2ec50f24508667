#!/usr/bin/env bash
# Analyser benchmark: 10,000 meshes, the analysis and all 32 allocations,
# in the WebAssembly module under Node against the same C++ built natively
# (release), in the same run. The two sides take turns for a few rounds and
# each keeps its fastest pass. Last line: the ratio wasm / native (goal <= 2.0).
#   ANALYSER_BENCH_MESHES (default 10000; small size 1000),
#   ANALYSER_BENCH_PASSES (default 10; small 2), ANALYSER_BENCH_ROUNDS (default 3; small 1)
set -euo pipefail
root="${VASKOR_ROOT:?}"
build="${VASKOR_BUILD:?}"
data="$root/bench/data/analyser"
if [ -n "${VASKOR_BENCH_SMALL:-}" ]; then
  meshes="${ANALYSER_BENCH_MESHES:-1000}" passes="${ANALYSER_BENCH_PASSES:-2}" rounds="${ANALYSER_BENCH_ROUNDS:-1}"
else
  meshes="${ANALYSER_BENCH_MESHES:-10000}" passes="${ANALYSER_BENCH_PASSES:-10}" rounds="${ANALYSER_BENCH_ROUNDS:-3}"
fi
mkdir -p "$data"

# The module the pages embed (built by the page build, else here).
bash "$root/wasm/build.sh"
module="$root/frontend/src/analyser/generated/zarnex.wasm"
input="$data/meshes-$meshes.fds"
[ -f "$input" ] || node "$root/bench/analyser/make_input.mjs" "$input" "$meshes"

native_bin="$build/bench/analyser/analyser_bench"
if [ ! -x "$native_bin" ]; then
  cmake --build "$build" --target analyser_bench >/dev/null
fi

best() { printf '%s\n' "$@" | sort -g | head -n 1; }
native=()
wasm=()
for _ in $(seq "$rounds"); do
  native+=("$("$native_bin" "$input" "$passes" 2>/dev/null)")
  wasm+=("$(node "$root/bench/analyser/wasm_bench.mjs" "$module" "$input" "$passes" 2>/dev/null)")
done
native_us="$(best "${native[@]}")"
wasm_us="$(best "${wasm[@]}")"
echo "input: $meshes meshes; one pass = analysis + allocations for 1..32 processes"
echo "native (g++ release): ${native_us} us per pass (best of $rounds x $passes)"
echo "wasm (Node $(node --version)): ${wasm_us} us per pass (best of $rounds x $passes)"
awk -v w="$wasm_us" -v n="$native_us" 'BEGIN { printf "ratio wasm/native: %.2f\n", w / n }'
