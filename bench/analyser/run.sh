#!/usr/bin/env bash
# Analyser benchmark: 10,000 meshes, the analysis and all 32 allocations,
# in the WebAssembly module under Node against the same C++ built natively
# (release), in the same run. The two sides take turns for a few rounds and
# each keeps its fastest pass. Last line: the ratio wasm / native (goal <= 2.0).
set -euo pipefail
root="${VASKOR_ROOT:?}"
build="${VASKOR_BUILD:?}"
data="$root/bench/data/analyser"
passes="${ANALYSER_BENCH_PASSES:-10}"
rounds="${ANALYSER_BENCH_ROUNDS:-3}"
mkdir -p "$data"

bash "$root/wasm/build.sh" "$data/zarnex.wasm"
input="$data/meshes-10000.fds"
[ -f "$input" ] || node "$root/bench/analyser/make_input.mjs" "$input" 10000

native_bin="$build/bench/analyser/analyser_bench"
if [ ! -x "$native_bin" ]; then
  cmake --build "$build" --target analyser_bench >/dev/null
fi

best() { printf '%s\n' "$@" | sort -g | head -n 1; }
native=()
wasm=()
for _ in $(seq "$rounds"); do
  native+=("$("$native_bin" "$input" "$passes" 2>/dev/null)")
  wasm+=("$(node "$root/bench/analyser/wasm_bench.mjs" "$data/zarnex.wasm" "$input" "$passes" 2>/dev/null)")
done
native_us="$(best "${native[@]}")"
wasm_us="$(best "${wasm[@]}")"
echo "input: 10,000 meshes; one pass = analysis + allocations for 1..32 processes"
echo "native (g++ release): ${native_us} us per pass (best of $rounds x $passes)"
echo "wasm (Node $(node --version)): ${wasm_us} us per pass (best of $rounds x $passes)"
awk -v w="$wasm_us" -v n="$native_us" 'BEGIN { printf "ratio wasm/native: %.2f\n", w / n }'
