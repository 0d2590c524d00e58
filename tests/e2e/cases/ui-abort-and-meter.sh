# A long run: the reveal timer shows the meter (and hides the status line); a click on the
# dialog asks "Abort unzip operation?", No goes on, Yes ends the run and the program and leaves
# the partly written file. With a total size that the timer cannot act on, the meter shows
# during the run only when the end record lies at 0x80000 or beyond.
#
# The case waits for what it looks at (the meter shown, Unzip disabled while the run goes on),
# not for a time, so that a faster machine does not outrun it; a run of 1 GB leaves ample room.
source "$E2E_ROOT/tests/e2e/ui-helpers.bash"
# 600 KB of stored random bytes, then 1 GB of zeros deflated into about 1 MB.
head -c 600000 /dev/urandom >"$E2E_WORK/random.bin"
(cd "$E2E_WORK" && zip -q -0 members.zip random.bin) || e2e_fail "zip failed"
ui_zeros_zip "$E2E_WORK/members.zip" zeros.bin 1000000000
# The end record's real offset is past 0x80000; 0 turns the end-record check off and leaves
# the meter to the timer.
ui_pack "$E2E_WORK/timer.exe" --zip "$E2E_WORK/members.zip" --end-record-offset 0 --folder-text out
ui_pack "$E2E_WORK/atonce.exe" --zip "$E2E_WORK/members.zip" --total-size 3 --folder-text atonce
ui_pack "$E2E_WORK/never.exe" --zip "$E2E_WORK/members.zip" --total-size 3 \
  --end-record-offset 0 --folder-text never
shot="$(wine_winpath "$E2E_WORK/meter.bmp")"
click='post 0x201 1 0x00050005'
running='control id=1 class="Button" text="&Unzip" disabled'

e2e_run "$(e2e_start "$E2E_WORK/timer.exe")" wait 'press Unzip' 'waitcontrol 201 shown' controls \
  "shot $(e2e_q "$shot")" "$click" waitbox 'press No' \
  "waitcaption $(e2e_q "Mirvak Self-Extractor - timer.exe")" "$click" waitbox 'press Yes' exit
out="$(printf '%s\n' "$E2E_OUT")"
printf '%s\n' "$out" | grep -qx "$running" || e2e_fail "the run was over when the meter showed"
printf '%s\n' "$out" | grep -qx 'control id=109 class="Static" text="Unzipping zeros.bin" hidden' ||
  e2e_fail "status line not hidden under the meter"
asked="$(printf '%s\n' "$out" |
  grep -cx 'box caption="Mirvak Self-Extractor" text="Abort unzip operation?" icon=question buttons=Yes(6),No(7)')"
[ "$asked" = 2 ] || e2e_fail "abort question asked $asked times, not twice"
[ "$(printf '%s\n' "$out" | tail -1)" = "exit 0" ] || e2e_fail "no clean exit"
ui_same "$E2E_WORK/random.bin" "$E2E_WORK/out/random.bin"
size="$(stat -c %s "$E2E_WORK/out/zeros.bin")"
{ [ "$size" -gt 0 ] && [ "$size" -lt 1000000000 ]; } || e2e_fail "partial file has size $size"
ui_shot_png "$E2E_WORK/meter.bmp" "$E2E_WORK/meter.png"

# Shown at once, the meter hides the status line before the first member: it stays empty.
e2e_run "$(e2e_start "$E2E_WORK/atonce.exe")" wait 'press Unzip' 'waitcontrol 201 shown' controls \
  "$click" waitbox 'press Yes' exit
printf '%s\n' "$E2E_OUT" | grep -qx "$running" || e2e_fail "atonce: the run was over"
printf '%s\n' "$E2E_OUT" | grep -qx 'control id=109 class="Static" text="" hidden' ||
  e2e_fail "atonce: meter not shown at once"
[ "$(printf '%s\n' "$E2E_OUT" | tail -1)" = "exit 0" ] || e2e_fail "atonce: no clean exit"

# Not shown at once, and not by the timer either: the look comes after its first tick (500 ms)
# has been taken, which only a pause can make sure of.
e2e_run "$(e2e_start "$E2E_WORK/never.exe")" wait 'press Unzip' 'waitcontrol 1 disabled' \
  'sleep 1200' controls "$click" waitbox 'press Yes' exit
printf '%s\n' "$E2E_OUT" | grep -qx "$running" || e2e_fail "never: the run was over"
meter="$(printf '%s\n' "$E2E_OUT" | grep '^control id=201 ')"
[ "$meter" = 'control id=201 class="Meter" text="" hidden' ] || e2e_fail "never: meter shown: $meter"
[ "$(printf '%s\n' "$E2E_OUT" | tail -1)" = "exit 0" ] || e2e_fail "never: no clean exit"
rm -f "$E2E_WORK"/*/zeros.bin
