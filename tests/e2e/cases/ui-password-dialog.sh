# The password dialog from an interactive Unzip: OK with an empty edit keeps it open, Cancel
# leaves the main dialog waiting with Unzip enabled, a wrong password stops the run with
# message 6, and the right one extracts.
source "$E2E_ROOT/tests/e2e/ui-helpers.bash"
printf 'locked text\n' >"$E2E_WORK/secret.txt"
ui_pack "$E2E_WORK/pkg.exe" --password pw123 --ask-password --folder-text out \
  --entry secret.txt="$E2E_WORK/secret.txt"

e2e_run "$(e2e_start "$E2E_WORK/pkg.exe")" wait 'press Unzip' wait controls 'press OK' report \
  'press Cancel' wait 'text 109' 'press Unzip' wait 'type 402 wrong' 'press OK' waitbox 'press OK' exit
e2e_expect <<'WANT'
window class="#32770" caption="Mirvak Self-Extractor - pkg.exe"
window class="#32770" caption="Mirvak Self-Extractor - Password"
control id=401 class="Static" text="This self-extracting Zip file is password protected.\n\nPlease type the &password:"
control id=402 class="Edit" text=""
control id=1 class="Button" text="OK"
control id=2 class="Button" text="Cancel"
window class="#32770" caption="Mirvak Self-Extractor - Password"
window class="#32770" caption="Mirvak Self-Extractor - pkg.exe"
text id=109 ""
window class="#32770" caption="Mirvak Self-Extractor - Password"
box caption="Mirvak Self-Extractor" text="Incorrect password specified" icon=stop buttons=OK(1)
exit 0
WANT
[ ! -e "$E2E_WORK/out/secret.txt" ] || [ ! -s "$E2E_WORK/out/secret.txt" ] ||
  e2e_fail "a wrong password wrote data"

e2e_run "$(e2e_start "$E2E_WORK/pkg.exe")" wait 'press Unzip' wait 'type 402 pw123' 'press OK' \
  waitbox 'press OK' wait close exit
e2e_expect <<'WANT'
window class="#32770" caption="Mirvak Self-Extractor - pkg.exe"
window class="#32770" caption="Mirvak Self-Extractor - Password"
box caption="Mirvak Self-Extractor" text="1 file(s) unzipped successfully" icon=none buttons=OK(1)
window class="#32770" caption="Mirvak Self-Extractor - pkg.exe"
exit 0
WANT
ui_same "$E2E_WORK/secret.txt" "$E2E_WORK/out/secret.txt"
