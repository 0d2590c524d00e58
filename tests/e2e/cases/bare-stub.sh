# A stub that never received a package stops at the completeness marker: message 0 in an
# ownerless box with the stop icon, exit code 0.
stub="$(e2e_copy "$E2E_WIN64/sfxstub.exe")"
e2e_run "$(e2e_start "$stub")" waitbox 'press OK' exit
e2e_expect <<'WANT'
box caption="Mirvak Self-Extractor" text="This is an incomplete self-extractor;\nplease re-create the file and try again." icon=stop buttons=OK(1)
exit 0
WANT
