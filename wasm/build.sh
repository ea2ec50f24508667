#!/usr/bin/env bash
# Builds the mesh analyser module (zarnex.wasm) with clang++-14 for
# wasm32-wasi, without imports. Default output: the file the front end
# embeds, frontend/src/analyser/generated/zarnex.wasm; a path argument
# writes it elsewhere. Rebuilds only when a source is newer than the output.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="${1:-$here/../frontend/src/analyser/generated/zarnex.wasm}"
mkdir -p "$(dirname "$out")"

# The UTF-8 decoder is core's own, built into the module as well.
core="$here/../core/src"
sources=("$here"/src/*.cpp "$core/utf8_decoder.cpp")
if [ -f "$out" ] && [ -z "$(find "$here/src" "$core"/utf8_decoder.* "$0" -newer "$out" -print -quit)" ]; then
  exit 0
fi

tmp="$(mktemp "$out.XXXXXX")"
trap 'rm -f "$tmp"' EXIT
clang++-14 --target=wasm32-wasi -std=c++20 -O2 -fno-exceptions -fno-rtti \
  -Wall -Wextra -Werror -nostartfiles -I"$core" \
  -Wl,--no-entry -Wl,--initial-memory=1114112 -Wl,--stack-first -Wl,--strip-all \
  -o "$tmp" "${sources[@]}"
mv "$tmp" "$out"
trap - EXIT
