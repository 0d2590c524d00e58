# Browse opens the shell's folder browser owned by the dialog, titled "Unzip to Folder:";
# cancelling it leaves the folder field as it was and the dialog usable.
source "$E2E_ROOT/tests/e2e/ui-helpers.bash"
ui_pack "$E2E_WORK/pkg.exe" --entry-text a.txt=alpha --folder-text out
e2e_run "$(e2e_start "$E2E_WORK/pkg.exe")" wait 'press 115' wait 'text 14146' 'press Cancel' \
  wait 'text 106' close exit
e2e_expect <<'WANT'
window class="#32770" caption="Mirvak Self-Extractor - pkg.exe"
window class="#32770" caption="Browse for Folder"
text id=14146 "Unzip to Folder:"
window class="#32770" caption="Mirvak Self-Extractor - pkg.exe"
text id=106 "out"
exit 0
WANT
