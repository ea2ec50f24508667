#!/usr/bin/env bash
# bench/run classic-open: the classic page opened on an account with 10,000
# cached runs of 2,000 simulations, from navigation to the model list drawn,
# against one IndexedDB getAll of the same store in the same page, in
# headless Chromium. Last line: the ratio open / getAll (goal <= 2.0).
#   CLASSIC_OPEN_RUNS (default 10000), CLASSIC_OPEN_CHIDS (default 2000),
#   CLASSIC_OPEN_ROUNDS (default 7)
set -euo pipefail
# Small size (bench/run --small, CI): 200 runs of 40 simulations, 1 round.
if [ -n "${VASKOR_BENCH_SMALL:-}" ]; then
  export CLASSIC_OPEN_RUNS="${CLASSIC_OPEN_RUNS:-200}" CLASSIC_OPEN_CHIDS="${CLASSIC_OPEN_CHIDS:-40}" CLASSIC_OPEN_ROUNDS="${CLASSIC_OPEN_ROUNDS:-1}"
fi
root="${VASKOR_ROOT:?}"
[ -d "$root/frontend/node_modules" ] || (cd "$root/frontend" && npm ci --silent)
node "$root/bench/classic-open/measure.mjs"
