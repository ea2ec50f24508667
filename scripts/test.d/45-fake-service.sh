# The fake Vaskor service's own tests (Node's test runner, no packages).
set -euo pipefail
cd "$VASKOR_ROOT/testing/fake-service"
node --test tests/
