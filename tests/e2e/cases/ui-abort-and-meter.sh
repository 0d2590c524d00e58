# A long run: the reveal timer shows the meter (and hides the status line); a click on the
# dialog asks "Abort unzip operation?", No goes on, Yes ends the run and the program and leaves
# the partly written file. A large archive shows the meter at once.
source "$E2E_ROOT/tests/e2e/ui-helpers.bash"
# 1.5 GB of zeros deflate into about 1.5 MB; with the end-record check off, the end-record
# offset is 0 and the meter waits for the timer.
head -c 1500000000 /dev/zero >"$E2E_WORK/zeros.bin"
ui_pack "$E2E_WORK/long.exe" --entry zeros.bin="$E2E_WORK/zeros.bin" --method deflated \
  --level 9 --end-record-offset 0 --folder-text out
rm -f "$E2E_WORK/zeros.bin"
shot="$(wine_winpath "$E2E_WORK/meter.bmp")"

e2e_run "$(e2e_start "$E2E_WORK/long.exe")" wait 'press Unzip' 'sleep 1500' controls \
  "shot $(e2e_q "$shot")" 'post 0x201 1 0x00050005' wait 'press No' 'sleep 300' \
  'post 0x201 1 0x00050005 2' wait 'press Yes' exit
lines="$(printf '%s\n' "$E2E_OUT")"
printf '%s\n' "$lines" | grep -qx 'control id=201 class="Meter" text=""' || e2e_fail "meter not shown during the run"
printf '%s\n' "$lines" | grep -q '^control id=109 class="Static" text="" hidden$' ||
  e2e_fail "status line not hidden under the meter"
[ "$(printf '%s\n' "$lines" | grep -c '^box caption="Mirvak Self-Extractor" text="Abort unzip operation?" icon=question buttons=Yes(6),No(7)$')" = 2 ] ||
  e2e_fail "abort question not asked twice"
[ "$(printf '%s\n' "$lines" | tail -1)" = "exit 0" ] || e2e_fail "no clean exit"
size="$(stat -c %s "$E2E_WORK/out/zeros.bin")"
[ "$size" -gt 0 ] && [ "$size" -lt 1500000000 ] || e2e_fail "partial file has size $size"
ui_shot_png "$E2E_WORK/meter.bmp" "$E2E_WORK/meter.png"

# The show-at-once rule against the timer: with a total size of 3 the timer never reveals the
# meter, so it shows during the run only when the end record lies at 0x80000 or beyond (here
# behind 600 KB of stored random bytes).
head -c 600000 /dev/urandom >"$E2E_WORK/random.bin"
head -c 1200000000 /dev/zero >"$E2E_WORK/zeros.bin"
for offset in real zero; do
  extra=()
  [ "$offset" = zero ] && extra=(--end-record-offset 0)
  ui_pack "$E2E_WORK/$offset.exe" --entry random.bin="$E2E_WORK/random.bin" \
    --member random.bin:method=0 --entry zeros.bin="$E2E_WORK/zeros.bin" \
    --member zeros.bin:method=8 --total-size 3 --folder-text "$offset" "${extra[@]}"
  e2e_run "$(e2e_start "$E2E_WORK/$offset.exe")" wait 'press Unzip' 'sleep 1200' controls \
    'post 0x201 1 0x00050005' wait 'press Yes' exit
  meter="$(printf '%s\n' "$E2E_OUT" | grep '^control id=201 ')"
  if [ "$offset" = real ]; then
    [ "$meter" = 'control id=201 class="Meter" text=""' ] || e2e_fail "large archive: meter not shown at once"
  else
    [ "$meter" = 'control id=201 class="Meter" text="" hidden' ] || e2e_fail "small offset: meter shown"
  fi
done
rm -f "$E2E_WORK/zeros.bin" "$E2E_WORK"/*/zeros.bin
