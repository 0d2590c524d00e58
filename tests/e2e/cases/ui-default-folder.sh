# Without a folder in the package the dialog proposes TMP, then TEMP, then the Windows folder's
# TEMP subfolder, each without a trailing separator; the variables' folders are not created.
source "$E2E_ROOT/tests/e2e/ui-helpers.bash"
ui_pack "$E2E_WORK/nofolder.exe" --entry-text a.txt=alpha
while IFS='|' read -r tmp temp shown; do
  e2e_run "setenv TMP $tmp" "setenv TEMP $temp" "$(e2e_start "$E2E_WORK/nofolder.exe")" wait \
    'text 106' close exit
  e2e_expect <<WANT
window class="#32770" caption="Mirvak Self-Extractor - nofolder.exe"
text id=106 "$shown"
exit 0
WANT
done <<'TABLE'
C:\tmp-folder\|C:\temp-folder|C:\\tmp-folder
|C:\temp-folder\|C:\\temp-folder
||C:\\windows\\TEMP
TABLE
[ ! -e "$WINEPREFIX/drive_c/tmp-folder" ] && [ ! -e "$WINEPREFIX/drive_c/temp-folder" ] ||
  e2e_fail "a variable's folder was created"
