# Lint of the pages (ESLint: typescript-eslint, rules of hooks, import
# boundaries between the interfaces and between console pages).
set -euo pipefail
cd "$VASKOR_ROOT/frontend"
npm run --silent lint
