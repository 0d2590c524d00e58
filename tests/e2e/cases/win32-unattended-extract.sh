# The shipped 32-bit stub under 32-bit Wine (emulated: about a minute to start) unzips a package
# of stored and deflated members unattended: identical files, the members' date and time, exit
# code 0.
source "$E2E_ROOT/tests/e2e/ui-helpers.bash"
ui_pin_time_zone
src="$E2E_WORK/src"
mkdir -p "$src"
head -c 100000 /dev/urandom >"$src/random.bin"
seq 1 40000 >"$src/numbers.txt"
"$UI_SFXPACK" --stub "$E2E_WIN32/sfxstub.exe" --out "$E2E_WORK/pkg32.exe" \
  --dos-date 0x50B1 --dos-time 0x63C5 \
  --entry random.bin="$src/random.bin" --member random.bin:method=0 \
  --entry docs/numbers.txt="$src/numbers.txt" --member docs/numbers.txt:method=8 \
  --unattended --folder-text out >/dev/null || e2e_fail "sfxpack failed"

e2e_run 'timeout 480000' "$(e2e_start "$E2E_WORK/pkg32.exe")" exit
e2e_expect <<'WANT'
exit 0
WANT
ui_same "$src/random.bin" "$E2E_WORK/out/random.bin"
ui_same "$src/numbers.txt" "$E2E_WORK/out/docs/numbers.txt"
# 0x50B1 is 17 May 2020 and 0x63C5 12:30:10, taken as local time.
when="$(date -d '2020-05-17 12:30:10' +%s)"
ui_mtime "$E2E_WORK/out/random.bin" "$when"
ui_mtime "$E2E_WORK/out/docs/numbers.txt" "$when"
