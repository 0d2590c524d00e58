# A set spanned over two disks in drive A:, the removable drive whose label Wine takes from the
# .windows-label file at its root. The package starts from disk 1, unzips what lies there and
# asks for disk 2; Cancel then ends the run with disk 1's members unzipped. Disks are changed
# through Wine's mount manager (the driver's "drive" command), which otherwise keeps the label
# it read first; after the change the run goes on from disk 2 to the end.
source "$E2E_ROOT/tests/e2e/ui-helpers.bash"
src="$E2E_WORK/src"
mkdir -p "$src"
printf 'all on the first disk\n' >"$src/a.txt"
head -c 60000 /dev/urandom >"$src/m.bin"
seq 1 3000 >"$src/z.txt"
# Disk 1 holds a.txt and the first part of m.bin; disk 2 the rest of m.bin and z.txt.
"$UI_SFXPACK" --stub "$E2E_WIN64/sfxstub.exe" --folder "$src" --disks "$E2E_WORK/set" \
  --exe-name SETUP.EXE --disk-size 30000,200000 --unattended \
  --folder-text "$(wine_winpath "$E2E_WORK/out")" >/dev/null || e2e_fail "sfxpack failed"
[ ! -e "$E2E_WORK/set/disk3" ] || e2e_fail "the set has more than two disks"
disk1="drive A $(e2e_q "$E2E_WORK/set/disk1")"
disk2="drive A $(e2e_q "$E2E_WORK/set/disk2")"
setup="start $(e2e_q '"A:\SETUP.EXE"')"

e2e_run "$disk1" "$setup" waitbox 'press Cancel' exit
e2e_expect <<'WANT'
drive A: label="PKBACK# 001"
box caption="Mirvak Self-Extractor" text="Please insert disk 2 in drive A:." icon=none buttons=OK(1),Cancel(2)
exit 0
WANT
ui_same "$src/a.txt" "$E2E_WORK/out/a.txt"
[ ! -e "$E2E_WORK/out/z.txt" ] || e2e_fail "z.txt unzipped without disk 2"

rm -rf "$E2E_WORK/out"
e2e_run "$disk1" "$setup" waitbox "$disk2" 'press OK' exit 'drive A'
e2e_expect <<'WANT'
drive A: label="PKBACK# 001"
box caption="Mirvak Self-Extractor" text="Please insert disk 2 in drive A:." icon=none buttons=OK(1),Cancel(2)
drive A: label="PKBACK# 002"
exit 0
WANT
for f in a.txt m.bin z.txt; do
  ui_same "$src/$f" "$E2E_WORK/out/$f"
done
