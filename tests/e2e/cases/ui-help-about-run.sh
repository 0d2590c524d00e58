# Help and About boxes; Run without the archiver application registered gives message 27, and
# with it registered starts its command with the executable's quoted path and ends the dialog.
source "$E2E_ROOT/tests/e2e/ui-helpers.bash"
ui_pack "$E2E_WORK/pkg.exe" --entry-text a.txt=alpha --folder-text out
key='HKCR\mirvak\shell\open\command'
wine64_run reg delete "$key" /f >/dev/null 2>&1 || true

e2e_run "$(e2e_start "$E2E_WORK/pkg.exe")" wait 'press Help' waitbox 'press OK' wait 'press About' \
  waitbox 'press OK' wait 'press 113' waitbox 'press OK' wait close exit
help='To unzip all files in pkg.exe press the \"Unzip\" button. Files will be unzipped to the folder specified in the \"Unzip To Folder\" field. This folder will be created if it does not exist.\n\nThis file can also be unzipped with a standard zip utility such as Mirvak.'
notfound='Mirvak not found on your system.\n\nMirvak is recommended for creating and opening Zip files. You can get it from the Mirvak web site.'
[ "$(printf '%s\n' "$E2E_OUT" | sed -n 2p)" = "box caption=\"Mirvak Self-Extractor\" text=\"$help\" icon=none buttons=OK(1)" ] ||
  e2e_fail "help box"
printf '%s\n' "$E2E_OUT" | sed -n 4p | grep -q '^box caption="Mirvak Self-Extractor" text=".*" icon=none buttons=OK(1)$' ||
  e2e_fail "about box"
[ "$(printf '%s\n' "$E2E_OUT" | sed -n 6p)" = "box caption=\"Mirvak Self-Extractor\" text=\"$notfound\" icon=none buttons=OK(1)" ] ||
  e2e_fail "not-found box"
[ "$(printf '%s\n' "$E2E_OUT" | tail -1)" = "exit 0" ] || e2e_fail "no clean exit"

# Registered: the fixture program stands in for the archiver; its box shows that it started,
# and the self-extractor has ended by itself.
fixture="$(e2e_copy "$E2E_WIN64/tests/e2e/e2efixture.exe")"
wine64_run reg add "$key" /ve /d "$(wine_winpath "$fixture") %1" /f >/dev/null 2>&1 ||
  e2e_fail "cannot register the command"
e2e_run "$(e2e_start "$E2E_WORK/pkg.exe")" wait 'press 113' exit
wine64_run reg delete "$key" /f >/dev/null 2>&1 || true
e2e_expect <<'WANT'
window class="#32770" caption="Mirvak Self-Extractor - pkg.exe"
exit 0
WANT
