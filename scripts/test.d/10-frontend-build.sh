# Builds the pages; the native build embeds frontend/dist. The build must
# print no warning: at log level "warn" a clean build prints nothing.
set -euo pipefail
cd "$VASKOR_ROOT/frontend"
if ! out="$(npm run --silent build -- --logLevel warn 2>&1)"; then
  echo "$out"
  exit 1
fi
if [ -n "$out" ]; then
  echo "$out"
  echo "frontend-build: the page build printed warnings" >&2
  exit 1
fi
