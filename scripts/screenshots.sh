#!/usr/bin/env bash
# Takes the screenshots in docs/ (main dialog idle and with the meter, password dialog) under
# 64-bit Wine on a private X display. Needs the host and win64 builds.
#   scripts/screenshots.sh [WIN64_BUILD]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
win64="${1:-$root/build/win64}"
exec bash "$root/tests/e2e/run-case.sh" "$root/tests/e2e/screenshots.bash" "$win64" "$root/build/win32"
