# Interactive Unzip: the result box and status line, the dialog stays open with Unzip enabled
# and the meter hidden, and from now on Enter in the folder edit presses Close.
source "$E2E_ROOT/tests/e2e/ui-helpers.bash"
ui_pack "$E2E_WORK/pkg.exe" --entry-text a.txt=alpha --entry-text b/c.txt=gamma \
  --entry-text b/empty.txt= --folder-text out
# A click into the folder edit gives it the focus.
e2e_run "$(e2e_start "$E2E_WORK/pkg.exe")" wait 'press Unzip' waitbox 'press OK' wait 'text 109' \
  'text 106' controls 'post 0x201 1 0x00050005 106' 'post 0x202 0 0x00050005 106' \
  'waitcontrol 106 focused' 'key Enter' exit
e2e_expect <<WANT
window class="#32770" caption="Mirvak Self-Extractor - pkg.exe"
box caption="Mirvak Self-Extractor" text="3 file(s) unzipped successfully" icon=none buttons=OK(1)
window class="#32770" caption="Mirvak Self-Extractor - pkg.exe"
text id=109 "3 file(s) unzipped successfully"
text id=106 "out"
$(ui_controls pkg.exe out 0 "3 file(s) unzipped successfully")
exit 0
WANT
[ "$(cat "$E2E_WORK/out/b/c.txt")" = gamma ] || e2e_fail "b/c.txt not extracted"
[ -f "$E2E_WORK/out/b/empty.txt" ] || e2e_fail "b/empty.txt not extracted"
