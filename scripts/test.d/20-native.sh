# C++ unit tests with ASan/UBSan and warnings as errors.
set -euo pipefail
cd "$VASKOR_ROOT"
cmake --preset test >/dev/null
cmake --build --preset test -j"$(nproc)"
ctest --preset test -j"$(nproc)"
