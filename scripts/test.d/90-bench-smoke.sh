# Every benchmark in its small size (bench/run --small), so that none stops
# working unnoticed: each must run to its ratio line. Its figures are no
# measurement and are not looked at. The drivers are built in the release
# build that the page tests made (build/e2e-fake: the release preset with
# the fake service's addresses), so that only they are compiled here; without
# it, in build/release. The pages benchmark measures the page build that the
# test run made (frontend/dist) instead of building the pages again.
set -euo pipefail
cd "$VASKOR_ROOT"
build="$PWD/build/e2e-fake"
if [ ! -f "$build/build.ninja" ]; then
  build="$PWD/build/release"
  cmake --preset release >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target vaskor-client analyser_bench download_bench \
  out_parser_gen out_parser_bench startup_minimal_webview
if [ -f frontend/dist/index.html ]; then export PAGES_BENCH_BUILT="$PWD/frontend/dist"; fi
failed=()
for run in bench/*/run.sh; do
  name="$(basename "$(dirname "$run")")"
  log="$(mktemp)"
  start=$(date +%s)
  if VASKOR_BENCH_SMALL=1 VASKOR_BUILD="$build" bash "$run" >"$log" 2>&1 &&
    tail -n 1 "$log" | grep -Eq 'ratio[^:]*: [0-9]+(\.[0-9]+)?$'; then
    echo "bench-smoke: $name ran to \"$(tail -n 1 "$log")\" in $(($(date +%s) - start)) s"
  else
    echo "bench-smoke: $name did not run to its ratio line ($(($(date +%s) - start)) s):"
    tail -n 40 "$log"
    failed+=("$name")
  fi
  rm -f "$log"
done
if [ "${#failed[@]}" -gt 0 ]; then
  echo "bench-smoke: failed: ${failed[*]}"
  exit 1
fi
