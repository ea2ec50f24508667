# End to end against testing/fake-service on 127.0.0.1:
# - the front-end core in headless Chromium (Debian's chromium, fresh profile);
# - the real program under Xvfb, driven through WebKitWebDriver, built in its
#   own folder with every service address at the fake service and its
#   Microsoft sign-in host at the fake identity platform (TLS, next port),
#   the updater's public key of a throwaway key pair whose secret half signs
#   the test's releases, and beside it the same program with the next version.
set -euo pipefail
cd "$VASKOR_ROOT"
port="${VASKOR_E2E_SERVICE_PORT:-18931}"
origin="http://127.0.0.1:$port"
identity_port="${VASKOR_E2E_IDENTITY_PORT:-$((port + 1))}"
program=""
next_program=""
next_version=""
update_key=""
if grep -qs 'add_executable(vaskor-client' src/CMakeLists.txt; then
  build=build/e2e-fake
  # The program embeds pages of its own, with their service addresses at the
  # fake service too.
  pages="$PWD/$build/pages"
  (cd frontend && npm run --silent build &&
    VITE_VASKOR_API_ORIGIN="$origin" VITE_VASKOR_WEB_ORIGIN="$origin" \
      VITE_VASKOR_CONSOLE_ORIGIN="$origin" VITE_VASKOR_RECAPTCHA_ORIGIN="$origin" \
      VITE_VASKOR_FONTS_URL= \
      npx vite build --logLevel warn --outDir "$pages" --emptyOutDir)
  # The update key pair, made once (no password).
  keys="$PWD/$build/update-key"
  if [ ! -f "$keys/vaskor-update.pub" ] || [ ! -f "$keys/vaskor-update.key" ]; then
    mkdir -p "$keys"
    minisign -G -W -f -p "$keys/vaskor-update.pub" -s "$keys/vaskor-update.key" >/dev/null
  fi
  update_key="$keys/vaskor-update.key"
  # The next minor version after the project's.
  version="$(sed -n 's/^project(vaskor_client VERSION \([0-9]*\.[0-9]*\)\.[0-9]*.*/\1/p' CMakeLists.txt)"
  next_version="${version%%.*}.$((${version#*.} + 1)).0"
  # This is also the check that the release build of the program prints no
  # warning: warnings are errors here.
  cmake --preset release -B "$build" -DVASKOR_BUILD_TESTS=OFF -DVASKOR_WERROR=ON \
    -DVASKOR_API_BASE="$origin/v5" -DVASKOR_WEBSITE_ORIGIN="$origin" \
    -DVASKOR_UPDATER_ENDPOINT="$origin/client/releases/{{target}}/{{arch}}/{{current_version}}" \
    -DVASKOR_PAGES_DIR="$pages" \
    -DVASKOR_MICROSOFT_LOGIN_HOST="127.0.0.1:$identity_port" \
    -DVASKOR_UPDATER_PUBKEY="$(base64 -w0 "$keys/vaskor-update.pub")" \
    -DVASKOR_E2E_NEXT_VERSION="$next_version" >/dev/null
  cmake --build "$build" --target vaskor-client vaskor-client-next -j"$(nproc)"
  program="$PWD/$build/src/vaskor-client"
  next_program="$PWD/$build/src/vaskor-client-next"
else
  echo "pages-e2e: the program is not part of the build yet; only the page tests run"
fi
cd frontend
VASKOR_E2E_PROGRAM="$program" VASKOR_E2E_NEXT_PROGRAM="$next_program" \
  VASKOR_E2E_NEXT_VERSION="$next_version" VASKOR_E2E_UPDATE_KEY="$update_key" VASKOR_E2E_SERVICE_PORT="$port" VASKOR_E2E_IDENTITY_PORT="$identity_port" \
  npx vitest run --config tests/e2e/vitest.config.ts
