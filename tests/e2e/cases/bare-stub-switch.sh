# "-info" shows the (empty) build information before the completeness check; the keyword is
# case-sensitive, so "-INFO" falls through to message 0.
stub="$(e2e_copy "$E2E_WIN64/sfxstub.exe")"
e2e_run "$(e2e_start "$stub" -info)" waitbox 'press OK' exit
e2e_expect <<'WANT'
box caption="Mirvak Self-Extractor" text="" icon=none buttons=OK(1)
exit 0
WANT

e2e_run "$(e2e_start "$stub" -INFO)" waitbox 'press OK' exit
e2e_expect <<'WANT'
box caption="Mirvak Self-Extractor" text="This is an incomplete self-extractor;\nplease re-create the file and try again." icon=stop buttons=OK(1)
exit 0
WANT
