# End to end: the front-end core in headless Chromium (Debian's chromium,
# fresh profile) against testing/fake-service on 127.0.0.1.
set -euo pipefail
cd "$VASKOR_ROOT/frontend"
npx vitest run --config tests/e2e/vitest.config.ts
