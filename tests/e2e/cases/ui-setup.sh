# The main dialog's set-up: the file named in the prompt up to 24 bytes, the whole name in the
# title, "." shown as the executable's folder, the check box from the overwrite flag, and the
# title taken from the custom caption (or "Setup").
source "$E2E_ROOT/tests/e2e/ui-helpers.bash"
ui_pack "$E2E_WORK/pkg.exe" --entry-text a.txt=alpha --folder-text . --overwrite-default
cp "$E2E_WORK/pkg.exe" "$E2E_WORK/abcdefghijklmnopqrst.exe"  # 24 bytes
cp "$E2E_WORK/pkg.exe" "$E2E_WORK/abcdefghijklmnopqrstu.exe" # 25 bytes
here="$(wine_winpath "$E2E_WORK")"

e2e_run "$(e2e_start "$E2E_WORK/abcdefghijklmnopqrst.exe")" wait 'text 101' 'text 106' controls close exit
e2e_expect <<WANT
window class="#32770" caption="Mirvak Self-Extractor - abcdefghijklmnopqrst.exe"
text id=101 "To unzip all files in abcdefghijklmnopqrst.exe to the specified folder press the Unzip button."
text id=106 "${here//\\/\\\\}"
$(ui_controls abcdefghijklmnopqrst.exe "${here//\\/\\\\}" 1 "")
exit 0
WANT

e2e_run "$(e2e_start "$E2E_WORK/abcdefghijklmnopqrstu.exe")" wait 'text 101' close exit
e2e_expect <<'WANT'
window class="#32770" caption="Mirvak Self-Extractor - abcdefghijklmnopqrstu.exe"
text id=101 "To unzip all files in this self-extractor file to the specified folder press the Unzip button."
exit 0
WANT

# Title from the caption: "Setup" without a custom caption, else the caption; the check box
# clear without the overwrite flag; a folder ".\" stays as it is.
ui_pack "$E2E_WORK/setup.exe" --entry-text a.txt=alpha --title-from-caption --folder-text '.\'
ui_pack "$E2E_WORK/custom.exe" --entry-text a.txt=alpha --title-from-caption --custom-caption \
  --caption "Widget Installer"
e2e_run "$(e2e_start "$E2E_WORK/setup.exe")" wait 'text 106' controls close exit
printf '%s\n' "$E2E_OUT" | grep -qx 'window class="#32770" caption="Setup"' || e2e_fail "title not Setup"
printf '%s\n' "$E2E_OUT" | grep -qx 'text id=106 ".\\\\"' || e2e_fail "folder .\\ not kept"
printf '%s\n' "$E2E_OUT" | grep -q 'id=102 .* checked=0$' || e2e_fail "check box not clear"
e2e_run "$(e2e_start "$E2E_WORK/custom.exe")" wait close exit
e2e_expect <<'WANT'
window class="#32770" caption="Widget Installer"
exit 0
WANT
