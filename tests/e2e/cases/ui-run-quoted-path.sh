# Run with the open command as installers register it, the program's path in double quotes with
# a blank inside and "%1" after it: the program starts with the executable's path in double
# quotes, and the dialog ends.
source "$E2E_ROOT/tests/e2e/ui-helpers.bash"
ui_pack "$E2E_WORK/pkg.exe" --entry-text a.txt=alpha --folder-text out
mkdir -p "$E2E_WORK/Program Files/Mirvak"
# The fixture stands in for the archiver: it writes the command line it got beside itself.
archiver="$(e2e_copy "$E2E_WIN64/tests/e2e/e2efixture.exe" "Program Files/Mirvak/mirvak.exe")"
key='HKCR\mirvak\shell\open\command'
wine64_run reg add "$key" /ve /d "\"$(wine_winpath "$archiver")\" \"%1\"" /f >/dev/null 2>&1 ||
  e2e_fail "cannot register the command"

e2e_run "$(e2e_start "$E2E_WORK/pkg.exe")" wait 'press 113' exit || true
wine64_run reg delete "$key" /f >/dev/null 2>&1 || true
e2e_expect <<'WANT'
window class="#32770" caption="Mirvak Self-Extractor - pkg.exe"
exit 0
WANT

# The archiver runs on after the self-extractor has ended: wait for what it writes.
got="$E2E_WORK/Program Files/Mirvak/cmdline.txt"
for _ in $(seq 200); do
  [ -f "$got" ] && break
  sleep 0.1
done
[ -f "$got" ] || e2e_fail "the archiver did not start"
want="\"$(wine_winpath "$archiver")\" \"$(wine_winpath "$E2E_WORK/pkg.exe")\""
[ "$(cat "$got")" = "$want" ] || e2e_fail "the archiver got: $(cat "$got")"
