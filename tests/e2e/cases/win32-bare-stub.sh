# The shipped 32-bit stub under 32-bit Wine (emulated: about a minute to start).
stub="$(e2e_copy "$E2E_WIN32/sfxstub.exe")"
e2e_run 'timeout 480000' "$(e2e_start "$stub")" waitbox 'press OK' exit
e2e_expect <<'WANT'
box caption="Mirvak Self-Extractor" text="This is an incomplete self-extractor;\nplease re-create the file and try again." icon=stop buttons=OK(1)
exit 0
WANT
