# Screenshots of the main dialog (idle, and with the meter during a run) and of the password
# dialog, saved as PNG files in docs/. Run through run-case.sh (scripts/screenshots.sh).
source "$E2E_ROOT/tests/e2e/ui-helpers.bash"
docs="$E2E_ROOT/docs"
mkdir -p "$docs"
head -c 300000000 /dev/zero >"$E2E_WORK/zeros.bin"
(cd "$E2E_WORK" && zip -q -1 members.zip zeros.bin) || e2e_fail "zip failed"
rm -f "$E2E_WORK/zeros.bin"
ui_pack "$E2E_WORK/setup.exe" --zip "$E2E_WORK/members.zip" --end-record-offset 0 \
  --folder-text 'C:\Program Files\Widgets'
ui_pack "$E2E_WORK/locked.exe" --entry-text a.txt=alpha --password pw --ask-password \
  --folder-text out
shot() { printf 'shot %s' "$(e2e_q "$(wine_winpath "$E2E_WORK/$1.bmp")")"; }

e2e_run "$(e2e_start "$E2E_WORK/setup.exe")" wait "$(shot main-dialog)" 'type 106 out' \
  'press Unzip' 'sleep 2500' "$(shot meter)" 'post 0x201 1 0x00050005' wait 'press Yes' exit
e2e_run "$(e2e_start "$E2E_WORK/locked.exe")" wait 'press Unzip' wait 'type 402 secret' \
  "$(shot password-dialog)" 'press Cancel' wait close exit
for name in main-dialog meter password-dialog; do
  ui_shot_png "$E2E_WORK/$name.bmp" "$docs/$name.png"
done
rm -rf "$E2E_WORK/out"
