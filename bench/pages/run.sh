#!/usr/bin/env bash
# bench/run pages: the gzip size of the JavaScript each page (index.html,
# console.html) loads before its first paint, against a budget of 250 kB
# each. The front end is built into a folder of its own (npm run build with
# another output folder), so frontend/dist is left as it is. Last line: the
# larger of the two ratios size / budget (goal <= 1.0).
#   PAGES_BENCH_BUILT  a folder that already holds that build (CI's
#                      frontend/dist), measured instead of building again
set -euo pipefail
root="${VASKOR_ROOT:?}"
[ -d "$root/frontend/node_modules" ] || (cd "$root/frontend" && npm ci --silent)
out="${PAGES_BENCH_BUILT:-}"
if [ -z "$out" ]; then
  out="$(mktemp -d)"
  trap 'rm -rf "$out"' EXIT
  (cd "$root/frontend" && npm run --silent build -- --logLevel warn --outDir "$out" --emptyOutDir)
fi
node "$root/bench/pages/measure.mjs" "$out"
