# Unattended extraction of stored, deflated, encrypted, empty and folder members: the password
# dialog asks first, then the run ends the program by itself with exit code 0, and every file
# is identical to its source with the member's date and time.
source "$E2E_ROOT/tests/e2e/ui-helpers.bash"
ui_pin_time_zone
src="$E2E_WORK/src"
mkdir -p "$src"
head -c 150000 /dev/urandom >"$src/random.bin"
seq 1 30000 >"$src/numbers.txt"
printf 'only with the password\n' >"$src/secret.txt"
: >"$src/empty.txt"
ui_pack "$E2E_WORK/pkg.exe" --password "open sesame" --dos-date 0x50B1 --dos-time 0x63C5 \
  --entry random.bin="$src/random.bin" --member random.bin:method=0,encrypt=0 \
  --entry docs/numbers.txt="$src/numbers.txt" --member docs/numbers.txt:method=8,encrypt=0 \
  --entry docs/deep/secret.txt="$src/secret.txt" --member docs/deep/secret.txt:method=8,encrypt=1 \
  --entry empty.txt="$src/empty.txt" --member empty.txt:method=0,encrypt=0 \
  --entry-folder "folder only" --unattended --ask-password --folder-text out

e2e_run "$(e2e_start "$E2E_WORK/pkg.exe")" 'waitcaption "Mirvak Self-Extractor - Password"' \
  'type 402 "open sesame"' 'press OK' exit
e2e_expect <<'WANT'
window class="#32770" caption="Mirvak Self-Extractor - Password"
exit 0
WANT

ui_same "$src/random.bin" "$E2E_WORK/out/random.bin"
ui_same "$src/numbers.txt" "$E2E_WORK/out/docs/numbers.txt"
ui_same "$src/secret.txt" "$E2E_WORK/out/docs/deep/secret.txt"
ui_same "$src/empty.txt" "$E2E_WORK/out/empty.txt"
[ -d "$E2E_WORK/out/folder only" ] || e2e_fail "the folder member was not created"
# 0x50B1 is 17 May 2020 and 0x63C5 12:30:10, taken as local time.
when="$(date -d '2020-05-17 12:30:10' +%s)"
for f in random.bin docs/numbers.txt docs/deep/secret.txt empty.txt; do
  ui_mtime "$E2E_WORK/out/$f" "$when"
done

# Without the password request flag no password is held: the encrypted member stops the run
# with message 5 and the dialog ends.
rm -rf "$E2E_WORK/out"
ui_pack "$E2E_WORK/nopw.exe" --password "open sesame" \
  --entry docs/secret.txt="$src/secret.txt" --unattended --folder-text out
e2e_run "$(e2e_start "$E2E_WORK/nopw.exe")" waitbox 'press OK' exit
e2e_expect <<'WANT'
box caption="Mirvak Self-Extractor" text="No password specified" icon=stop buttons=OK(1)
exit 0
WANT
