# bench/run startup: process start to the page's load event, the program
# against a minimal WebKitGTK program showing the same page, in one run under
# Xvfb per case; also the peak memory of each program's processes.
#   STARTUP_RUNS   runs of each side per case (default 15; small size 1)
#   STARTUP_WARMUP warm-up runs of each side before them (default 2; small size 0)
#   STARTUP_CASES  "classic", "console" or both (the default): a start on the
#                  classic page, and a start straight into the console
# Last line: the larger ratio.
set -euo pipefail
if [ -n "${VASKOR_BENCH_SMALL:-}" ]; then
  export STARTUP_RUNS="${STARTUP_RUNS:-1}" STARTUP_WARMUP="${STARTUP_WARMUP:-0}"
fi
program="$VASKOR_BUILD/src/vaskor-client"
anchor="$VASKOR_BUILD/bench/startup/startup_minimal_webview"
for bin in "$program" "$anchor"; do
  [ -x "$bin" ] || { echo "startup: $bin was not built" >&2; exit 1; }
done
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
larger=""
for case in ${STARTUP_CASES:-classic console}; do
  # A session bus of its own, so that no run starts one that outlives it.
  xvfb-run -a -s "-screen 0 1920x1200x24" dbus-run-session -- \
    node "$VASKOR_ROOT/bench/startup/measure.mjs" "$program" "$anchor" "${STARTUP_RUNS:-15}" "$case" | tee "$out"
  ratio="$(tail -n 1 "$out" | sed 's/.*: //')"
  if [ -z "$larger" ] || awk -v a="$ratio" -v b="$larger" 'BEGIN { exit !(a > b) }'; then
    larger="$ratio"
  fi
  echo
done
echo "larger ratio (program / minimal, start to load event): $larger"
