# The start-up prompt: OK alone, Yes and No, or OK and Cancel as the flags select, captioned
# with the custom caption only when its flag is set; No and Cancel end the program before
# anything is unzipped. "-info" shows the package's build information.
source "$E2E_ROOT/tests/e2e/ui-helpers.bash"
src="$E2E_WORK/src"
mkdir -p "$src"
printf 'payload\n' >"$src/a.txt"
pack() { # NAME ARGS...
  local name="$1"
  shift
  ui_pack "$E2E_WORK/$name.exe" --folder "$src" --unattended --folder-text "out-$name" \
    --prompt "Install the sample files?" --caption "Sample Setup" \
    --build-info "Built by the packaging tool for the prompt case" "$@"
}

pack plain
pack ignored-choice --prompt-okcancel
pack yes-no --prompt-choice
pack ok-cancel --prompt-choice --prompt-okcancel --custom-caption

e2e_run "$(e2e_start "$E2E_WORK/plain.exe")" waitbox 'press OK' exit
e2e_expect <<'WANT'
box caption="Mirvak Self-Extractor" text="Install the sample files?" icon=none buttons=OK(1)
exit 0
WANT
ui_same "$src/a.txt" "$E2E_WORK/out-plain/a.txt"

e2e_run "$(e2e_start "$E2E_WORK/ignored-choice.exe")" waitbox 'press OK' exit
e2e_expect <<'WANT'
box caption="Mirvak Self-Extractor" text="Install the sample files?" icon=none buttons=OK(1)
exit 0
WANT

e2e_run "$(e2e_start "$E2E_WORK/yes-no.exe")" waitbox 'press No' exit
e2e_expect <<'WANT'
box caption="Mirvak Self-Extractor" text="Install the sample files?" icon=none buttons=Yes(6),No(7)
exit 0
WANT
[ ! -e "$E2E_WORK/out-yes-no" ] || e2e_fail "No at the prompt still unzipped"

e2e_run "$(e2e_start "$E2E_WORK/yes-no.exe")" waitbox 'press Yes' exit
e2e_expect <<'WANT'
box caption="Mirvak Self-Extractor" text="Install the sample files?" icon=none buttons=Yes(6),No(7)
exit 0
WANT
ui_same "$src/a.txt" "$E2E_WORK/out-yes-no/a.txt"

e2e_run "$(e2e_start "$E2E_WORK/ok-cancel.exe")" waitbox 'press Cancel' exit
e2e_expect <<'WANT'
box caption="Sample Setup" text="Install the sample files?" icon=none buttons=OK(1),Cancel(2)
exit 0
WANT
[ ! -e "$E2E_WORK/out-ok-cancel" ] || e2e_fail "Cancel at the prompt still unzipped"

e2e_run "$(e2e_start "$E2E_WORK/plain.exe" -info)" waitbox 'press OK' exit
e2e_expect <<'WANT'
box caption="Mirvak Self-Extractor" text="Built by the packaging tool for the prompt case" icon=none buttons=OK(1)
exit 0
WANT
