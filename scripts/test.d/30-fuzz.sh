# Every libFuzzer target for a bounded time under ASan/UBSan.
set -euo pipefail
cd "$VASKOR_ROOT"
seconds="${VASKOR_FUZZ_SECONDS:-20}"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)"
shopt -s nullglob
targets=(build/fuzz/fuzzers/*)
ran=0
failed=0
for bin in "${targets[@]}"; do
  [ -x "$bin" ] && [ -f "$bin" ] || continue
  name="$(basename "$bin")"
  work="$(mktemp -d)"
  corpus=()
  if [ -f "$bin.corpus" ]; then corpus=("$(cat "$bin.corpus")"); fi
  echo "fuzz: $name for ${seconds}s"
  if ! (cd "$work" && "$VASKOR_ROOT/$bin" -max_total_time="$seconds" -print_final_stats=0 \
        -rss_limit_mb=2048 "$work" "${corpus[@]}" >"$work/log" 2>&1); then
    echo "fuzz: $name FAILED"; tail -n 60 "$work/log"; failed=$((failed + 1))
  fi
  ran=$((ran + 1))
  rm -rf "$work"
done
echo "fuzz: $ran targets, $failed failed"
[ "$failed" -eq 0 ]
