#!/usr/bin/env bash
# Runs one end-to-end case under 64-bit Wine on a private X display.
#
#   run-case.sh CASE_FILE WIN64_BUILD WIN32_BUILD
#
# The case file is a bash fragment that runs the driver with e2e_run and checks its transcript
# with e2e_expect; see cases/*.sh. All cases share the prefix of the win64 build folder (it has
# 32-bit support, so the shipped stub runs there too). The case works in its own folder under
# WIN64_BUILD/e2e-work/, kept after the run for a look at what it left.
#
# Helpers for case files:
#   $E2E_WIN64, $E2E_WIN32   the two build folders
#   $E2E_WORK                the case's empty work folder, the driver's current folder
#   e2e_copy FILE [NAME]     copies FILE into the work folder, prints the copy's path
#   e2e_start EXE [ARGS]     the driver command that starts EXE (quoted, Windows path) with ARGS
#   e2e_q TEXT               TEXT as one quoted driver word
#   e2e_run COMMAND...       runs the driver; its transcript goes to the log and $E2E_OUT
#   e2e_expect               compares the transcript with stdin (a here-document), exactly
#   e2e_fail MESSAGE         fails the case
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: run-case.sh CASE_FILE WIN64_BUILD WIN32_BUILD" >&2
  exit 2
fi
E2E_CASE="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
E2E_WIN64="$(cd "$2" && pwd)"
E2E_WIN32="$(cd "$3" 2>/dev/null && pwd || echo "$3")"
E2E_ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
E2E_DRIVER="$E2E_WIN64/tests/e2e/e2edriver.exe"
E2E_NAME="$(basename "$E2E_CASE" .sh)"
E2E_WORK="$E2E_WIN64/e2e-work/$E2E_NAME"
E2E_OUT=""

# shellcheck source=../../scripts/wine-env.sh
source "$E2E_ROOT/scripts/wine-env.sh" "$E2E_WIN64"

e2e_fail() {
  echo "FAIL [$E2E_NAME]: $*" >&2
  exit 1
}

[ -f "$E2E_DRIVER" ] || e2e_fail "no driver at $E2E_DRIVER: build the win64 preset first"

e2e_q() {
  printf '"%s"' "${1//\"/\"\"}"
}

e2e_copy() {
  local name="${2:-$(basename "$1")}"
  [ -f "$1" ] || e2e_fail "missing $1"
  cp "$1" "$E2E_WORK/$name"
  printf '%s\n' "$E2E_WORK/$name"
}

e2e_start() {
  local line
  line="\"$(wine_winpath "$1")\""
  shift
  [ $# -gt 0 ] && line="$line $*"
  printf 'start %s' "$(e2e_q "$line")"
}

e2e_run() {
  local rc=0
  echo "driver: $*"
  E2E_OUT="$(cd "$E2E_WORK" && wine64_run "$E2E_DRIVER" "$@")" || rc=$?
  printf '%s\n' "$E2E_OUT" | sed 's/^/  | /'
  return $rc
}

e2e_expect() {
  local want
  want="$(cat)"
  if [ "$E2E_OUT" != "$want" ]; then
    echo "transcript differs (- expected, + actual):" >&2
    diff <(printf '%s\n' "$want") <(printf '%s\n' "$E2E_OUT") | sed -n 's/^[<>]/&/p' |
      sed 's/^</-/; s/^>/+/' >&2 || true
    e2e_fail "unexpected transcript"
  fi
}

rm -rf "$E2E_WORK"
mkdir -p "$E2E_WORK"
ensure_prefix
# CTest starts a shared session for all cases (Register.cmake); a case run on its own gets a
# private one.
if ! session_attach; then
  display_start
  trap 'wine_stop; display_stop' EXIT
fi

# shellcheck source=/dev/null
source "$E2E_CASE"
echo "PASS [$E2E_NAME]"
