# The keyboard and close requests during a long run. Clicking Unzip hands the focus on to Close,
# which stays enabled, so that keys reach the dialog: Escape asks "Abort unzip operation?" and
# No lets the run go on. A close request (WM_CLOSE, as the taskbar sends it) and Alt+F4 ask the
# same question instead of closing the dialog under the run; Yes ends the run as an abort does,
# with the partly written file left and exit code 0. After a run the focus is back on Unzip.
source "$E2E_ROOT/tests/e2e/ui-helpers.bash"
ui_zeros_zip "$E2E_WORK/long.zip" zeros.bin 1000000000
ui_pack "$E2E_WORK/long.exe" --zip "$E2E_WORK/long.zip" --folder-text out
ask='box caption="Mirvak Self-Extractor" text="Abort unzip operation?" icon=question buttons=Yes(6),No(7)'
title="Mirvak Self-Extractor - long.exe"
dialog="window class=\"#32770\" caption=\"$title\""

# Unzip is disabled once the focus has moved on: the report comes after the move.
e2e_run "$(e2e_start "$E2E_WORK/long.exe")" wait 'click Unzip' 'waitcontrol 1 disabled' focus \
  'key Escape' waitbox 'press No' "waitcaption $(e2e_q "$title")" close waitbox \
  'press No' "waitcaption $(e2e_q "$title")" 'key Alt+F4' waitbox 'press Yes' exit
e2e_expect <<WANT
$dialog
focus id=2
$ask
$dialog
$ask
$dialog
$ask
exit 0
WANT
size="$(stat -c %s "$E2E_WORK/out/zeros.bin")"
{ [ "$size" -gt 0 ] && [ "$size" -lt 1000000000 ]; } || e2e_fail "partial file has size $size"
rm -f "$E2E_WORK/out/zeros.bin"

# After a run: the focus is on Unzip again, and Escape closes the dialog.
ui_pack "$E2E_WORK/short.exe" --entry-text a.txt=alpha --folder-text out
e2e_run "$(e2e_start "$E2E_WORK/short.exe")" wait 'click Unzip' waitbox 'press OK' wait \
  'waitcontrol 1 focused' 'key Escape' exit
e2e_expect <<'WANT'
window class="#32770" caption="Mirvak Self-Extractor - short.exe"
box caption="Mirvak Self-Extractor" text="1 file(s) unzipped successfully" icon=none buttons=OK(1)
window class="#32770" caption="Mirvak Self-Extractor - short.exe"
exit 0
WANT
