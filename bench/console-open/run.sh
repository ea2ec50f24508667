#!/usr/bin/env bash
# bench/run console-open: the simulations list drawn from an account cache of
# 10,000 runs, against one IndexedDB getAll of the same store, in headless
# Chromium. Last line: the ratio list / getAll (goal <= 2.0).
#   CONSOLE_OPEN_RUNS (default 10000), CONSOLE_OPEN_ROUNDS (default 7)
set -euo pipefail
# Small size (bench/run --small, CI): 200 runs, 1 round.
if [ -n "${VASKOR_BENCH_SMALL:-}" ]; then
  export CONSOLE_OPEN_RUNS="${CONSOLE_OPEN_RUNS:-200}" CONSOLE_OPEN_ROUNDS="${CONSOLE_OPEN_ROUNDS:-1}"
fi
root="${VASKOR_ROOT:?}"
[ -d "$root/frontend/node_modules" ] || (cd "$root/frontend" && npm ci --silent)
node "$root/bench/console-open/measure.mjs"
