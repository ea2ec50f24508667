# Front-end unit tests (Vitest, jsdom, fake-indexeddb).
set -euo pipefail
cd "$VASKOR_ROOT/frontend"
npm run --silent test
