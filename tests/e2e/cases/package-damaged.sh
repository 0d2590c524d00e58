# A damaged package ends in exactly one box and exit code 0, with nothing written: a byte
# changed in the checked range gives the header-corrupt text; an end-record offset past the end
# of the file gives message 39. The undamaged package gets past validation and unzips.
source "$E2E_ROOT/tests/e2e/ui-helpers.bash"
src="$E2E_WORK/src"
mkdir -p "$src"
seq 1 5000 >"$src/numbers.txt"
ui_pack "$E2E_WORK/good.exe" --folder "$src" --unattended --folder-text out \
  --build-info "built for the damaged-package case"

# One byte of the build-information text, inside the checked range, changed.
cp "$E2E_WORK/good.exe" "$E2E_WORK/flipped.exe"
offset="$(grep -abo 'damaged-package' "$E2E_WORK/flipped.exe" | head -1 | cut -d: -f1)"
[ -n "$offset" ] || e2e_fail "build information not found in the package"
printf 'D' | dd of="$E2E_WORK/flipped.exe" bs=1 seek="$offset" conv=notrunc status=none
e2e_run "$(e2e_start "$E2E_WORK/flipped.exe")" waitbox 'press OK' exit
e2e_expect <<'WANT'
box caption="Mirvak Self-Extractor" text="Mirvak Self-Extractor header corrupt.  Possible cause:  bad disk or file transfer error" icon=stop buttons=OK(1)
exit 0
WANT
[ ! -e "$E2E_WORK/out" ] || e2e_fail "a damaged package wrote files"

size="$(stat -c %s "$E2E_WORK/good.exe")"
ui_pack "$E2E_WORK/truncated-end.exe" --folder "$src" --unattended --folder-text out \
  --end-record-offset "$size"
e2e_run "$(e2e_start "$E2E_WORK/truncated-end.exe")" waitbox 'press OK' exit
e2e_expect <<'WANT'
box caption="Mirvak Self-Extractor" text="Zip file is damaged, truncated, or has been changed since it was created.   If you downloaded this file, try downloading again." icon=stop buttons=OK(1)
exit 0
WANT
[ ! -e "$E2E_WORK/out" ] || e2e_fail "a damaged package wrote files"

e2e_run "$(e2e_start "$E2E_WORK/good.exe")" exit
e2e_expect <<'WANT'
exit 0
WANT
ui_same "$src/numbers.txt" "$E2E_WORK/out/numbers.txt"
