#!/usr/bin/env bash
# bench/run console-signin: the console opened on an account whose cache
# holds 10,000 runs, from navigation to its first paint and to the simulation
# list drawn from the cache, against one IndexedDB getAll of the same store in
# the same page, in headless Chromium. Last line: the ratio list / getAll.
#   CONSOLE_SIGNIN_RUNS (default 10000), CONSOLE_SIGNIN_ROUNDS (default 7)
set -euo pipefail
# Small size (bench/run --small, CI): 200 runs, 1 round.
if [ -n "${VASKOR_BENCH_SMALL:-}" ]; then
  export CONSOLE_SIGNIN_RUNS="${CONSOLE_SIGNIN_RUNS:-200}" CONSOLE_SIGNIN_ROUNDS="${CONSOLE_SIGNIN_ROUNDS:-1}"
fi
root="${VASKOR_ROOT:?}"
[ -d "$root/frontend/node_modules" ] || (cd "$root/frontend" && npm ci --silent)
node "$root/bench/console-signin/measure.mjs"
