# The Linux package: made by CPack from the release program (the end-to-end
# build of the step before when there is one, else a release build of its
# own), checked with dpkg-deb and lintian (an error fails), unpacked into a
# scratch root and started from there under Xvfb.
set -euo pipefail
cd "$VASKOR_ROOT"
if ! grep -qs 'add_executable(vaskor-client' src/CMakeLists.txt; then
  echo "bundle: the program is not part of the build yet"
  exit 0
fi

fail() {
  echo "bundle: $*" >&2
  exit 1
}

version="$(sed -n 's/^project(vaskor_client VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
[ -n "$version" ] || fail "no project version in CMakeLists.txt"
scratch="$(mktemp -d)"
restore=""
cleanup() {
  rm -rf "$scratch"
  if [ -n "$restore" ]; then cmake -B "$restore" -DVASKOR_BUNDLE= >/dev/null; fi
}
trap cleanup EXIT

build=build/e2e-fake
if [ -f "$build/CMakeCache.txt" ]; then
  # Only the app plug-in's answer to bundle_type changes; the end-to-end
  # build goes back to a plain program afterwards.
  restore="$build"
  cmake -B "$build" -DVASKOR_BUNDLE=deb >/dev/null
else
  build=build/bundle
  cmake --preset release -B "$build" -DVASKOR_BUILD_TESTS=OFF -DVASKOR_BUNDLE=deb >/dev/null
fi
cmake --build "$build" --target deb -j4
deb="$build/vaskor-client_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "CPack made no $deb"

# The bundle's icons in the build folder, each at its size.
for icon in 32x32.png:32x32 128x128.png:128x128 128x128@2x.png:256x256; do
  size="$(identify -format '%wx%h' "$build/icons/${icon%%:*}")"
  [ "$size" = "${icon#*:}" ] || fail "icons/${icon%%:*} is $size, not ${icon#*:}"
done
ico_sizes="$(identify -format '%w ' "$build/icons/icon.ico")"
[ "$ico_sizes" = "256 128 64 48 32 16 " ] || fail "icons/icon.ico holds the sizes $ico_sizes"
icns2png -l "$build/icons/icon.icns" | grep -q "'ic08' 256x256" ||
  fail "icons/icon.icns has no 256x256 picture"

# The package's control fields and files.
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = vaskor-client ] || fail "package name $(field Package)"
[ "$(field Version)" = "$version" ] || fail "package version $(field Version), not $version"
depends="$(field Depends)"
for dep in libwebkit2gtk-4.1-0 libgtk-3-0 xdg-utils; do
  grep -qE "(^|, )$dep( |,|$)" <<<"$depends" || fail "Depends does not name $dep: $depends"
done
dpkg-deb --contents "$deb" |
  awk '{ line = $1 " " $6; if ($7 == "->") line = line " -> " $8; print line }' >"$scratch/contents"
expect() { grep -qxF -e "$1" "$scratch/contents" || fail "the package does not hold: $1"; }
expect "-rwxr-xr-x ./opt/vaskor-client/vaskor-client"
expect "-rw-r--r-- ./opt/vaskor-client/.vaskor-client"
expect "lrwxrwxrwx ./usr/bin/vaskor-client -> /opt/vaskor-client/vaskor-client"
expect "-rw-r--r-- ./usr/share/applications/vaskor-client.desktop"
for size in 16x16 32x32 48x48 128x128 256x256; do
  expect "-rw-r--r-- ./usr/share/icons/hicolor/$size/apps/vaskor-client.png"
done
expect "-rw-r--r-- ./usr/share/doc/vaskor-client/copyright"
expect "-rw-r--r-- ./usr/share/doc/vaskor-client/changelog.gz"

lintian --fail-on error "$deb" ||
  fail "lintian found errors in $deb"

# Installed into a scratch root: the updater's marker, the entry and the
# icons as the desktop finds them.
root="$scratch/root"
dpkg-deb -x "$deb" "$root"
[ "$(cat "$root/opt/vaskor-client/.vaskor-client")" = "$version" ] ||
  fail "the marker holds $(cat "$root/opt/vaskor-client/.vaskor-client"), not $version"
entry="$root/usr/share/applications/vaskor-client.desktop"
desktop-file-validate "$entry" || fail "the desktop entry is not valid"
exec_name="$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")"
[ "$(readlink "$root/usr/bin/$exec_name")" = /opt/vaskor-client/vaskor-client ] ||
  fail "the entry starts $exec_name, which is not the program in /opt/vaskor-client"
icon_name="$(sed -n 's/^Icon=//p' "$entry")"
for size in 16 32 48 128 256; do
  png="$root/usr/share/icons/hicolor/${size}x${size}/apps/$icon_name.png"
  [ "$(identify -format '%wx%h' "$png")" = "${size}x${size}" ] ||
    fail "$png is not ${size}x${size}"
done

timeout 300 xvfb-run -a -s "-screen 0 1600x1200x24" \
  node packaging/tests/installed_program.mjs "$root/opt/vaskor-client/vaskor-client" "$version" deb ||
  fail "the program installed from $deb did not start as it should (see above)"
