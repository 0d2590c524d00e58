# Helpers that the user-interface cases source: packages from the test packager and checks on
# what a run left behind.
UI_SFXPACK="${SFXPACK:-$E2E_ROOT/build/host/tests/support/sfxpack}"
[ -x "$UI_SFXPACK" ] || e2e_fail "no packager at $UI_SFXPACK: build the host preset first"

# ui_pack OUT.exe ARGS...   a self-extractor made from the win64 stub
ui_pack() {
  local out="$1"
  shift
  "$UI_SFXPACK" --stub "$E2E_WIN64/sfxstub.exe" --out "$out" "$@" >/dev/null ||
    e2e_fail "sfxpack failed for $out"
}

# ui_same EXPECTED ACTUAL   the two files hold the same bytes
ui_same() {
  [ -f "$2" ] || e2e_fail "missing $2"
  cmp -s "$1" "$2" || e2e_fail "$2 differs from $1"
}

# ui_mtime FILE SECONDS     the file's modification time
ui_mtime() {
  local got
  got="$(stat -c %Y "$1")"
  [ "$got" = "$2" ] || e2e_fail "$1 has time $got, not $2"
}

# ui_shot_png WINPATH_BMP PNG   converts a driver screenshot into a PNG
ui_shot_png() {
  convert "$1" "$2" || e2e_fail "cannot convert $1"
}
