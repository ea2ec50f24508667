#!/usr/bin/env bash
# Embedding the pages rebuilds them (npm run build) exactly when they are
# missing or older than a front-end source; up-to-date pages are used as
# they are. A stand-in npm records each build and writes the pages.
set -euo pipefail
script="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fe="$work/frontend"
mkdir -p "$fe/src/core" "$fe/node_modules" "$work/bin" "$work/out"
cat > "$work/bin/npm" <<'NPM'
#!/usr/bin/env bash
echo build >> ../builds
mkdir -p dist && echo '<!doctype html>' > dist/index.html
NPM
chmod +x "$work/bin/npm"
export PATH="$work/bin:$PATH"

embed() { cmake -DDIST="$fe/dist" -DFRONTEND="$fe" -DOUT="$work/out" -P "$script" > /dev/null; }
builds() { [ -f "$work/builds" ] && wc -l < "$work/builds" || echo 0; }
expect() {  # <what> <builds expected>
  local got; got="$(builds)"
  if [ "$got" -ne "$2" ]; then echo "FAIL: $1: $got builds, expected $2"; exit 1; fi
  echo "ok: $1"
}
newer() { sleep 0.05; touch "$1"; }

echo 'export {}' > "$fe/src/core/a.ts"
for name in index.html console.html vite.config.ts contentSecurityPolicy.ts handOverScript.ts package.json; do echo '' > "$fe/$name"; done

embed; expect "missing pages are built" 1
embed; expect "up-to-date pages are not built again" 1
newer "$fe/src/core/a.ts"; embed; expect "a changed source in a subfolder rebuilds" 2
mkdir -p "$fe/src/new"; newer "$fe/src/new/b.ts"; embed; expect "a new source file rebuilds" 3
expected=3
for name in index.html console.html vite.config.ts contentSecurityPolicy.ts handOverScript.ts package.json; do
  expected=$((expected + 1))
  newer "$fe/$name"; embed; expect "a changed $name rebuilds" "$expected"
done
grep -q '"/index.html"' "$work/out/embedded_assets.cpp" || { echo "FAIL: index.html not embedded"; exit 1; }
echo "ok: the built page is embedded"

rm -rf "$fe/node_modules" && newer "$fe/src/core/a.ts"
if embed 2> "$work/err"; then echo "FAIL: stale pages without node_modules were embedded"; exit 1; fi
grep -q "older than the sources" "$work/err" || { echo "FAIL: no reason given"; cat "$work/err"; exit 1; }
echo "ok: stale pages that cannot be rebuilt stop the build"
