# bench/run startup: process start to the page's load event, the program
# against a minimal WebKitGTK program showing the same page, in one run under
# Xvfb; also the peak memory of each program's processes. Last line: ratio.
set -euo pipefail
program="$VASKOR_BUILD/src/vaskor-client"
anchor="$VASKOR_BUILD/bench/startup/startup_minimal_webview"
for bin in "$program" "$anchor"; do
  [ -x "$bin" ] || { echo "startup: $bin was not built" >&2; exit 1; }
done
xvfb-run -a -s "-screen 0 1920x1200x24" node "$VASKOR_ROOT/bench/startup/measure.mjs" "$program" "$anchor" "${STARTUP_RUNS:-15}"
