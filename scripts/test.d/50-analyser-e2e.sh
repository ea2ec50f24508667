# The mesh analyser in headless Chromium: the real worker and module
# analysing a 1,000-mesh input, served from 127.0.0.1.
set -euo pipefail
cd "$VASKOR_ROOT/frontend"
bash ../wasm/build.sh
node src/analyser/e2e/run.mjs
