# Builds the pages; the native build embeds frontend/dist.
set -euo pipefail
cd "$VASKOR_ROOT/frontend"
npm run --silent build
