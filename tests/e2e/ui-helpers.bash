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

# ui_pin_time_zone   for cases that compare file times with the local time that date(1) gives
# for a fixed day, while the program converts with the offset in force now: a zone without
# daylight saving time makes the two agree in any season (programs under Wine take it from TZ)
ui_pin_time_zone() {
  export TZ=JST-9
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

# ui_controls NAME FOLDER CHECKED STATUS   the idle main dialog's controls as the driver's
# "controls" lists them: the prompt naming NAME, the folder edit holding FOLDER (as the driver
# quotes it), the check box state and the status line's text; the meter is hidden
ui_controls() {
  cat <<LIST
control id=101 class="Static" text="To unzip all files in $1 to the specified folder press the Unzip button."
control id=105 class="Static" text="Unzip to &folder: "
control id=106 class="Edit" text="$2"
control id=115 class="Button" text="&Browse..."
control id=102 class="Button" text="&Overwrite files without prompting" checked=$3
control id=1 class="Button" text="&Unzip"
control id=113 class="Button" text="Run &Mirvak"
control id=2 class="Button" text="&Close"
control id=112 class="Button" text="&About"
control id=104 class="Button" text="&Help"
control id=109 class="Static" text="$4"
control id=201 class="Meter" text="" hidden
LIST
}

# ui_zeros_zip ZIP NAME BYTES   adds a member of BYTES zero bytes, deflated, to ZIP (made when
# missing) without a file of that size on disk: a long run from a small package
ui_zeros_zip() {
  python3 - "$@" <<'PY' || e2e_fail "cannot write $1"
import sys, zipfile
path, name, size = sys.argv[1], sys.argv[2], int(sys.argv[3])
with zipfile.ZipFile(path, "a", zipfile.ZIP_DEFLATED) as archive:
    member = zipfile.ZipInfo(name, (2020, 5, 17, 12, 30, 10))
    member.compress_type = zipfile.ZIP_DEFLATED
    member.file_size = size  # known in advance: no ZIP64 fields, no data descriptor
    block = bytes(1 << 20)
    with archive.open(member, "w") as out:
        while size:
            out.write(block[: min(size, len(block))])
            size -= min(size, len(block))
PY
}
