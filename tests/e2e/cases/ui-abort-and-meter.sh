# A long run: the reveal timer shows the meter (and hides the status line); a click on the
# dialog asks "Abort unzip operation?", No goes on, Yes ends the run and the program and leaves
# the partly written file. With a total size that the timer cannot act on, the meter shows
# during the run only when the end record lies at 0x80000 or beyond.
source "$E2E_ROOT/tests/e2e/ui-helpers.bash"
# 600 KB of stored random bytes, then 300 MB of zeros deflated into about 300 KB.
head -c 600000 /dev/urandom >"$E2E_WORK/random.bin"
head -c 300000000 /dev/zero >"$E2E_WORK/zeros.bin"
(cd "$E2E_WORK" && zip -q -0 members.zip random.bin && zip -q -1 members.zip zeros.bin) ||
  e2e_fail "zip failed"
rm -f "$E2E_WORK/zeros.bin"
# The end record's real offset is past 0x80000; 0 turns the end-record check off and leaves
# the meter to the timer.
ui_pack "$E2E_WORK/timer.exe" --zip "$E2E_WORK/members.zip" --end-record-offset 0 --folder-text out
ui_pack "$E2E_WORK/atonce.exe" --zip "$E2E_WORK/members.zip" --total-size 3 --folder-text atonce
ui_pack "$E2E_WORK/never.exe" --zip "$E2E_WORK/members.zip" --total-size 3 \
  --end-record-offset 0 --folder-text never
shot="$(wine_winpath "$E2E_WORK/meter.bmp")"
click='post 0x201 1 0x00050005'

e2e_run "$(e2e_start "$E2E_WORK/timer.exe")" wait 'press Unzip' 'sleep 1500' controls \
  "shot $(e2e_q "$shot")" "$click" wait 'press No' wait "$click" wait 'press Yes' exit
out="$(printf '%s\n' "$E2E_OUT")"
printf '%s\n' "$out" | grep -qx 'control id=201 class="Meter" text=""' ||
  e2e_fail "meter not revealed during a long run"
printf '%s\n' "$out" | grep -q '^control id=109 class="Static" text=".*" hidden$' ||
  e2e_fail "status line not hidden under the meter"
asked="$(printf '%s\n' "$out" |
  grep -cx 'box caption="Mirvak Self-Extractor" text="Abort unzip operation?" icon=question buttons=Yes(6),No(7)')"
[ "$asked" = 2 ] || e2e_fail "abort question asked $asked times, not twice"
[ "$(printf '%s\n' "$out" | tail -1)" = "exit 0" ] || e2e_fail "no clean exit"
ui_same "$E2E_WORK/random.bin" "$E2E_WORK/out/random.bin"
size="$(stat -c %s "$E2E_WORK/out/zeros.bin")"
{ [ "$size" -gt 0 ] && [ "$size" -lt 300000000 ]; } || e2e_fail "partial file has size $size"
ui_shot_png "$E2E_WORK/meter.bmp" "$E2E_WORK/meter.png"

for name in atonce never; do
  e2e_run "$(e2e_start "$E2E_WORK/$name.exe")" wait 'press Unzip' 'sleep 1200' controls \
    "$click" wait 'press Yes' exit
  meter="$(printf '%s\n' "$E2E_OUT" | grep '^control id=201 ')"
  if [ "$name" = atonce ]; then
    [ "$meter" = 'control id=201 class="Meter" text=""' ] || e2e_fail "meter not shown at once"
  else
    [ "$meter" = 'control id=201 class="Meter" text="" hidden' ] || e2e_fail "meter shown: $meter"
  fi
  [ "$(printf '%s\n' "$E2E_OUT" | tail -1)" = "exit 0" ] || e2e_fail "$name: no clean exit"
done
rm -f "$E2E_WORK"/*/zeros.bin
