#!/usr/bin/env bash
# A first look: installs what is missing, builds the stub (win64, for speed under Wine) and the
# test packager, packs a small demo folder into a self-extractor and runs it under Wine.
# With a display the real dialog comes up; without one it runs unattended on a private X
# server and lists what it unzipped.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install.sh
for preset in win64 host; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$(nproc 2>/dev/null || echo 4)"
done

demo=build/demo
rm -rf "$demo"
mkdir -p "$demo/content/docs" "$demo/out"
printf 'Hello from a self-extracting archive.\n' >"$demo/content/readme.txt"
printf 'Files keep their folders and times.\n' >"$demo/content/docs/notes.txt"
seq 1 5000 >"$demo/content/docs/numbers.txt"

build/host/tests/support/sfxpack --stub build/win64/sfxstub.exe --folder "$demo/content" \
  --out "$demo/demo-sfx.exe"
echo "demo: packed $demo/content into $demo/demo-sfx.exe"

source scripts/wine-env.sh build/win64
ensure_prefix
sfx="$(cd "$demo" && pwd)/demo-sfx.exe"
out="$(cd "$demo/out" && pwd)"

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  echo "demo: starting $sfx; choose a folder and press Unzip"
  (cd "$demo" && wine64_run "$sfx")
  wine_stop
else
  echo "demo: no display; unzipping unattended into $out"
  display_start
  trap 'wine_stop; display_stop' EXIT
  driver="$PWD/build/win64/tests/e2e/e2edriver.exe"
  line="\"$(wine_winpath "$sfx")\" -auto \"$(wine_winpath "$out")\""
  # The driver's quoting: a quoted word, "" for each quote inside it.
  (cd "$demo" && wine64_run "$driver" 'timeout 60000' "start \"${line//\"/\"\"}\"" exit)
  echo "demo: unzipped:"
  (cd "$out" && find . -type f -exec ls -l {} +)
fi
