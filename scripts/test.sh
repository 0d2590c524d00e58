#!/usr/bin/env bash
# The test command: installs what is missing, builds the win32, win64 and host presets and runs
# every test but the benchmarks (unit, fuzz smoke, end-to-end under Wine, the shipped 32-bit
# stub under emulated 32-bit Wine). Works from a fresh clone; ends with one summary line.
#   scripts/test.sh [CTEST_ARGS...]      e.g. -L e2e, -LE win32, -R bare
set -euo pipefail
cd "$(dirname "$0")/.."

started=$SECONDS
jobs="$(nproc 2>/dev/null || echo 4)"
stage="install"
prefix_pid=""

summary() {
  local rc=$?
  if [ -n "$prefix_pid" ] && kill -0 "$prefix_pid" 2>/dev/null; then
    # A half-made prefix has no marker and is made again next time.
    kill "$prefix_pid" 2>/dev/null || true
    (source scripts/wine-env.sh build/win64 && wine_stop) || true
  fi
  local took=$((SECONDS - started))
  if [ $rc = 0 ]; then
    echo "test.sh: PASSED in $((took / 60)) min $((took % 60)) s"
  else
    echo "test.sh: FAILED at $stage (exit $rc) after $((took / 60)) min $((took % 60)) s"
  fi
}
trap summary EXIT

bash scripts/install.sh

# The Wine prefix takes minutes to make (its 32-bit side runs emulated): make it while the
# builds run. The e2e cases wait for it, and report its log if it failed.
mkdir -p build/win64
(source scripts/wine-env.sh build/win64 && ensure_prefix) >build/win64/wineprefix.log 2>&1 &
prefix_pid=$!

for preset in win32 win64 host; do
  stage="build $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done

stage="prefix"
if ! wait "$prefix_pid"; then
  cat build/win64/wineprefix.log >&2
fi
prefix_pid=""

stage="tests"
ctest --test-dir build/host --output-on-failure -j "$jobs" "$@"
