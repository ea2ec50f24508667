# End-to-end test of the real program (test build) under Xvfb, driven
# through WebKitGTK's WebDriver; keeps a screenshot in test-artifacts/.
set -euo pipefail
cd "$VASKOR_ROOT"
program="$VASKOR_ROOT/build/test/src/vaskor-client"
if [ ! -x "$program" ]; then
  cmake --preset test >/dev/null
  cmake --build --preset test --target vaskor-client -j"$(nproc)"
fi
timeout 300 xvfb-run -a -s "-screen 0 1920x1200x24" \
  node src/tests/e2e/program_e2e.mjs "$program" "$VASKOR_ROOT/test-artifacts"
