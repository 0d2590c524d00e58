# "-auto FOLDER" runs a package unattended into that folder; "-noauto" keeps an unattended
# package's dialog open; an empty folder gives message 17 and the dialog waits.
source "$E2E_ROOT/tests/e2e/ui-helpers.bash"
ui_pack "$E2E_WORK/pkg.exe" --entry-text a.txt=alpha --folder-text out
ui_pack "$E2E_WORK/auto.exe" --entry-text a.txt=alpha --folder-text out --unattended

e2e_run "$(e2e_start "$E2E_WORK/pkg.exe" -auto chosen)" exit
e2e_expect <<'WANT'
exit 0
WANT
[ "$(cat "$E2E_WORK/chosen/a.txt")" = alpha ] || e2e_fail "-auto did not extract into chosen"
[ ! -e "$E2E_WORK/out" ] || e2e_fail "-auto extracted into the package's folder"

e2e_run "$(e2e_start "$E2E_WORK/auto.exe" -noauto)" wait 'text 109' close exit
e2e_expect <<'WANT'
window class="#32770" caption="Mirvak Self-Extractor - auto.exe"
text id=109 ""
exit 0
WANT
[ ! -e "$E2E_WORK/out" ] || e2e_fail "-noauto still extracted"

# An emptied folder field: message 17 with the stop icon, then the dialog waits with Unzip
# enabled; Enter now presses Close.
e2e_run "$(e2e_start "$E2E_WORK/pkg.exe")" wait 'type 106 ""' 'press Unzip' waitbox 'press OK' \
  wait controls 'post 0x100 13 0 106' exit
e2e_expect <<WANT
window class="#32770" caption="Mirvak Self-Extractor - pkg.exe"
box caption="Mirvak Self-Extractor" text="No folder specified." icon=stop buttons=OK(1)
window class="#32770" caption="Mirvak Self-Extractor - pkg.exe"
$(ui_controls pkg.exe "" 0 "")
exit 0
WANT
[ ! -e "$E2E_WORK/out" ] || e2e_fail "an empty folder still extracted"

# No folder in the package: the dialog proposes TMP as Windows programs see it.
ui_pack "$E2E_WORK/nofolder.exe" --entry-text a.txt=alpha
tmp="$(wine64_run cmd /c echo %TMP% | tr -d '\r')"
tmp="${tmp%\\}"
e2e_run "$(e2e_start "$E2E_WORK/nofolder.exe")" wait 'text 106' close exit
e2e_expect <<WANT
window class="#32770" caption="Mirvak Self-Extractor - nofolder.exe"
text id=106 "${tmp//\\/\\\\}"
exit 0
WANT
