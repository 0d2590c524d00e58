# The overwrite prompt: Yes replaces the file, No keeps it and goes on, Cancel ends the run and
# the dialog.
source "$E2E_ROOT/tests/e2e/ui-helpers.bash"
ui_pack "$E2E_WORK/pkg.exe" --entry-text a.txt=new-a --entry-text b.txt=new-b \
  --entry-text c.txt=new-c --folder-text out
mkdir -p "$E2E_WORK/out"
for f in a b c; do printf 'old-%s' "$f" >"$E2E_WORK/out/$f.txt"; done

e2e_run "$(e2e_start "$E2E_WORK/pkg.exe")" wait 'press Unzip' waitbox 'press Yes' waitbox 'press No' \
  waitbox 'press Cancel' exit
printf '%s\n' "$E2E_OUT" | sed -n 2p | grep -q 'a.txt already exists' || e2e_fail "no prompt for a.txt"
printf '%s\n' "$E2E_OUT" | sed -n 3p | grep -q 'b.txt already exists' || e2e_fail "no prompt for b.txt"
printf '%s\n' "$E2E_OUT" | sed -n 4p | grep -q 'c.txt already exists' || e2e_fail "no prompt for c.txt"
printf '%s\n' "$E2E_OUT" | sed -n 2p | grep -q 'icon=none buttons=Yes(6),No(7),Cancel(2)' ||
  e2e_fail "prompt buttons"
[ "$(printf '%s\n' "$E2E_OUT" | tail -1)" = "exit 0" ] || e2e_fail "no clean exit"
[ "$(cat "$E2E_WORK/out/a.txt")" = new-a ] || e2e_fail "Yes did not replace a.txt"
[ "$(cat "$E2E_WORK/out/b.txt")" = old-b ] || e2e_fail "No replaced b.txt"
[ "$(cat "$E2E_WORK/out/c.txt")" = old-c ] || e2e_fail "Cancel replaced c.txt"
