#!/bin/sh
# Whole-extraction timing: our host extraction road against `unzip -o -q` and `bsdtar -xf` on
# the same archives, as ratios from one run. Not a test: it prints figures and never fails on
# them.
#
# Usage: tests/bench/extract_bench.sh <host-extract-program> [rounds]
#   <host-extract-program> ARCHIVE FOLDER  must unpack every member of ARCHIVE into FOLDER
#   through the engine (record walker, member extraction, decoder, output sink), unattended,
#   and exit 0 on success.
set -eu

extract=${1:?usage: extract_bench.sh HOST-EXTRACT-PROGRAM [ROUNDS]}
rounds=${2:-5}
for tool in unzip bsdtar zip python3; do
    command -v "$tool" >/dev/null || { echo "extract_bench: $tool is needed" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

# The archives: a tree of generated text, a few binaries from /bin, and incompressible data.
mkdir -p "$work/src/text" "$work/src/bin" "$work/src/random"
python3 - "$work/src" <<'PY'
import os, random, sys
root = sys.argv[1]
rng = random.Random(1)
words = "extract member window stream header the of a folder disk archive code length".split()
for i in range(200):
    with open(os.path.join(root, "text", "file%03d.txt" % i), "w") as f:
        f.write(" ".join(rng.choice(words) for _ in range(rng.randint(100, 20000))))
with open(os.path.join(root, "random", "noise.bin"), "wb") as f:
    f.write(rng.randbytes(8 << 20))
PY
for b in bash ls cp tar; do cp "/bin/$b" "$work/src/bin/" 2>/dev/null || true; done
(cd "$work/src" && zip -q -r -6 "$work/bench.zip" .)

# Seconds for the fastest of $rounds runs of one extractor.
best() {
    name=$1
    shift
    fastest=
    i=0
    while [ "$i" -lt "$rounds" ]; do
        rm -rf "$work/out" && mkdir -p "$work/out"
        start=$(date +%s.%N)
        "$@" >/dev/null
        end=$(date +%s.%N)
        t=$(echo "$end - $start" | bc -l)
        if [ -z "$fastest" ] || [ "$(echo "$t < $fastest" | bc -l)" = 1 ]; then fastest=$t; fi
        i=$((i + 1))
    done
    printf '%-10s %8.3f s\n' "$name" "$fastest" >&2
    echo "$fastest"
}

ours=$(best ours "$extract" "$work/bench.zip" "$work/out")
diff -r "$work/src" "$work/out" >/dev/null || { echo "extract_bench: our output differs" >&2; exit 1; }
unzip_t=$(best unzip unzip -o -q "$work/bench.zip" -d "$work/out")
bsdtar_t=$(best bsdtar bsdtar -xf "$work/bench.zip" -C "$work/out")

printf 'speed ours/unzip:  %.2f\n' "$(echo "$unzip_t / $ours" | bc -l)"
printf 'speed ours/bsdtar: %.2f\n' "$(echo "$bsdtar_t / $ours" | bc -l)"
