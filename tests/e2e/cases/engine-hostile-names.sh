# Member names that would leave the unzip folder, name a device or hide behind a double-byte
# character, through the real stub on Windows' own path rules: each is refused with one stop
# box before anything is made, or lands inside the folder; nothing ever appears outside it.
# Empty and "." components name the folder before them.
source "$E2E_ROOT/tests/e2e/ui-helpers.bash"
run="$E2E_WORK/run" # the packages' folder; they unzip into run/out
mkdir -p "$run"

# A code page 932 run needs a Japanese locale: compiled privately, nothing installed.
locales="$E2E_WORK/locale"
mkdir -p "$locales"
localedef -i ja_JP -f UTF-8 "$locales/ja_JP.UTF-8" 2>/dev/null ||
  [ -d "$locales/ja_JP.UTF-8" ] || e2e_fail "cannot compile the ja_JP.UTF-8 locale"

# stop_box TEXT   the driver's report of a stop box showing TEXT
stop_box() {
  local text="${1//\\/\\\\}"
  printf 'box caption="Mirvak Self-Extractor" text="%s" icon=stop buttons=OK(1)\n' "${text//\"/\\\"}"
}
created() { stop_box "Can't create output file: $1"; }
folder_failed() { stop_box "Could not create \"$1\" - unzip operation cancelled."; }

# unzip_names BOX NAME...   packs the members NAME (a folder when it ends in '/') and runs the
# package unattended into run/out; BOX is the one box expected ("" for none; "*" for whatever
# Windows makes of the name, as long as it stays inside). A refused single name makes nothing.
unzip_names() {
  local box="$1" name args=()
  shift
  for name in "$@"; do
    case "$name" in
    */) args+=(--entry-folder "$name") ;;
    *) args+=(--entry-text "$name=data of $name") ;;
    esac
  done
  rm -rf "$run/out"
  ui_pack "$run/pkg.exe" "${args[@]}" --unattended --folder-text out
  if [ -z "$box" ]; then
    e2e_run "$(e2e_start "$run/pkg.exe")" exit
    e2e_expect <<<"exit 0"
  elif [ "$box" = "*" ]; then
    e2e_run "$(e2e_start "$run/pkg.exe")" waitbox 'press OK' exit
  else
    e2e_run "$(e2e_start "$run/pkg.exe")" waitbox 'press OK' exit
    e2e_expect <<<"$box"$'\n'"exit 0"
    [ $# -gt 1 ] || [ -z "$(ls -A "$run/out" 2>/dev/null)" ] ||
      e2e_fail "a refused name made $(ls -A "$run/out")"
  fi
}

# tree_of FOLDER   every entry below FOLDER, folders with a trailing '/'
tree_of() {
  (cd "$1" && find . -mindepth 1 \( -type d -printf '%P/\n' -o -printf '%P\n' \) | LC_ALL=C sort)
}

# Empty and "." components: the members unzip where the same names without them would. A
# device name after them stops the run there, before the device is opened.
unzip_names "$(created nul.txt)" ./ ./d/ ./d/x.txt a//b.txt //c.txt nul.txt ok.txt
[ "$(tree_of "$run/out")" = "$(printf '%s\n' a/ a/b.txt c.txt d/ d/x.txt)" ] ||
  e2e_fail "unexpected tree: $(tree_of "$run/out")"
ui_same <(printf 'data of a//b.txt') "$run/out/a/b.txt"

# Climbing names, device names anywhere in the name, in the ANSI code page 1252 (where 0x5C is
# always a separator).
unzip_names "$(created ../x.txt)" ../x.txt
unzip_names "$(created 'a/../../x.txt')" a/../../x.txt
unzip_names "$(created '..\x.txt')" '..\x.txt'
unzip_names "$(created .../x.txt)" .../x.txt
unzip_names "$(created '.. /x.txt')" '.. /x.txt'
unzip_names "$(folder_failed ../)" ../
unzip_names "$(created sub/aux)" sub/aux
unzip_names "$(created COM1/x.txt)" COM1/x.txt
unzip_names "$(created 'Prn.dat')" Prn.dat
unzip_names "$(created 'conout$')" 'conout$'
unzip_names "$(folder_failed lpt9/)" lpt9/
unzip_names "$(created $'\x83\x5C..\\..\\x')" $'\x83\x5C..\\..\\x'
unzip_names "" $'\x83\x5C.txt' # 0x5C separates: folder "\x83", file ".txt"
[ -f "$run/out/ƒ/.txt" ] || e2e_fail "code page 1252: $(tree_of "$run/out")"

# The same bytes in code page 932, where 0x83 0x5C is one character (U+30BD).
export LOCPATH="$locales" LC_ALL=ja_JP.UTF-8
unzip_names "" $'\x83\x5C.txt'
[ "$(tree_of "$run/out")" = "ソ.txt" ] || e2e_fail "code page 932: $(tree_of "$run/out")"
unzip_names "$(created $'\x83\x5C..\\..\\x')" $'\x83\x5C..\\..\\x'
unzip_names "$(created $'\x83\x5C/nul')" $'\x83\x5C/nul'
# "ソ.." is a name, not a climb: Windows makes folder "ソ" and then finds no "ソ." to write in.
unzip_names "*" $'\x83\x5C../x'
unset LOCPATH LC_ALL

# Nothing anywhere but the package, its unzip folder and the locale.
outside="$(cd "$E2E_WORK" && find . -mindepth 1 \( -path ./locale -o -path ./run/out \) -prune \
  -o -print | LC_ALL=C sort)"
[ "$outside" = "$(printf '%s\n' ./run ./run/pkg.exe)" ] ||
  e2e_fail "entries outside the unzip folder: $outside"
