#!/usr/bin/env bash
# bench/run console-sync: the console's full run sync of 10,000 runs from the
# fake service into an empty cache, against plain fetch of the same pages, in
# headless Chromium. Last line: the ratio sync / fetch (goal <= 1.5).
#   CONSOLE_SYNC_RUNS (default 10000), CONSOLE_SYNC_ROUNDS (default 7)
set -euo pipefail
# Small size (bench/run --small, CI): 200 runs, 1 round.
if [ -n "${VASKOR_BENCH_SMALL:-}" ]; then
  export CONSOLE_SYNC_RUNS="${CONSOLE_SYNC_RUNS:-200}" CONSOLE_SYNC_ROUNDS="${CONSOLE_SYNC_ROUNDS:-1}"
fi
root="${VASKOR_ROOT:?}"
[ -d "$root/frontend/node_modules" ] || (cd "$root/frontend" && npm ci --silent)
node "$root/bench/console-sync/measure.mjs"
