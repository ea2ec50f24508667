# Every service address of a build pointed at testing/fake-service, set in one
# place for both sides: the pages' Vite variables (exported here) and the
# program's CMake cache variables (the array `native_settings`). The second
# argument, when given, is the host:port of the fake identity platform.
#   . scripts/fake-service-settings.sh http://127.0.0.1:8731 127.0.0.1:8732
fake_origin="${1:?usage: . scripts/fake-service-settings.sh <fake service origin> [<identity host:port>]}"
export VITE_VASKOR_API_ORIGIN="$fake_origin"
export VITE_VASKOR_WEB_ORIGIN="$fake_origin"
export VITE_VASKOR_CONSOLE_ORIGIN="$fake_origin"
export VITE_VASKOR_RECAPTCHA_ORIGIN="$fake_origin"
native_settings=(
  -DVASKOR_API_BASE="$fake_origin/v5"
  -DVASKOR_WEBSITE_ORIGIN="$fake_origin"
  -DVASKOR_UPDATER_ENDPOINT="$fake_origin/client/releases/{{target}}/{{arch}}/{{current_version}}"
)
if [ -n "${2:-}" ]; then
  native_settings+=(-DVASKOR_MICROSOFT_LOGIN_HOST="$2")
fi
