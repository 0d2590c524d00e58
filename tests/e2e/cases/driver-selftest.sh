# The driver itself, against a fixture program: box texts, icons and buttons, answers and exit
# codes, typing into an edit, a check box, and a screenshot.
fixture="$(e2e_copy "$E2E_WIN64/tests/e2e/e2efixture.exe")"

# MessageBox type | text | button to press | exit code (the answer) | report expected
while IFS='|' read -r type text press code want; do
  e2e_run "$(e2e_start "$fixture" box "$type" "\"$text\"")" waitbox "press $press" exit
  e2e_expect <<<"$want"$'\n'"exit $code"
done <<'TABLE'
0x10|Line one;\nline two|OK|1|box caption="Fixture" text="Line one;\nline two" icon=stop buttons=OK(1)
0x24|Go on?|No|7|box caption="Fixture" text="Go on?" icon=question buttons=Yes(6),No(7)
0x30|Careful|1|1|box caption="Fixture" text="Careful" icon=exclamation buttons=OK(1)
0x41|Note|2|2|box caption="Fixture" text="Note" icon=information buttons=OK(1),Cancel(2)
0x0||OK|1|box caption="Fixture" text="" icon=none buttons=OK(1)
TABLE

# A form: type, check, read back; OK shows what the program itself read from its controls.
e2e_run "$(e2e_start "$fixture" form)" wait \
  'type 100 "say ""hi"" \there"' 'check 101' 'text 100' controls 'uncheck 101' 'check 101' \
  "shot $(e2e_q "$(wine_winpath "$E2E_WORK/form.bmp")")" 'press OK' waitbox 'press OK' exit
e2e_expect <<'WANT'
window class="E2EForm" caption="Form"
text id=100 "say \"hi\" \\there"
control id=100 class="Edit" text="say \"hi\" \\there"
control id=101 class="Button" text="&Remember" checked=1
control id=1 class="Button" text="OK"
box caption="Form" text="edit=say \"hi\" \\there check=1" icon=information buttons=OK(1)
exit 3
WANT

# The screenshot is a 24-bit bitmap of the form's size (320 x 160).
head -c 2 "$E2E_WORK/form.bmp" | grep -q BM || e2e_fail "form.bmp is no bitmap"
geometry="$(od -An -tu4 -j18 -N8 "$E2E_WORK/form.bmp" | tr -s ' ')"
[ "$geometry" = " 320 160" ] || e2e_fail "form.bmp is $geometry, not 320 x 160"
[ "$(od -An -tu2 -j28 -N2 "$E2E_WORK/form.bmp" | tr -d ' ')" = 24 ] || e2e_fail "form.bmp is not 24-bit"

# A window that never comes, from a script file: the driver reports the exit instead of hanging.
printf '%s\n' '# comment line' 'timeout 5000' '' "$(e2e_start "$fixture" none)" wait >"$E2E_WORK/none.txt"
if e2e_run -f "$(wine_winpath "$E2E_WORK/none.txt")"; then
  e2e_fail "wait succeeded without a window"
fi
e2e_expect <<'WANT'
error wait: program ended with exit 100 and no window
WANT
