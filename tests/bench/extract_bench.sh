#!/usr/bin/env bash
# Whole-extraction benchmark: the stub's extraction road (built for the host, optimised, over
# the stand-in for Windows) against Info-ZIP `unzip -o -q` and `bsdtar -xf`, on one archive of
# more than 100 MB in a few thousand files, extracted into a tmpfs folder. The three run in
# turn, round after round, and the medians are compared as ratios from this one run. Also
# prints the decoder benchmark's ratio against zlib and the size of the shipped 32-bit stub.
# Never fails on a figure.
#   tests/bench/extract_bench.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/../.."
rounds=${1:-5}

cmake --preset host-release >/dev/null
cmake --build --preset host-release --target host_extract bench_inflate >/dev/null
cmake --preset win32 >/dev/null
cmake --build --preset win32 >/dev/null

tmp=/dev/shm
[ -d "$tmp" ] && [ -w "$tmp" ] || tmp=${TMPDIR:-/tmp}
work=$(mktemp -d "$tmp/extract-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

python3 - "$work" "$rounds" build/host-release/tests/host_extract <<'PY'
import os, random, shutil, statistics, subprocess, sys, time

work, rounds, ours = sys.argv[1], int(sys.argv[2]), sys.argv[3]
src = os.path.join(work, "src")
rng = random.Random(1)
words = ("extract member window stream header the of a folder disk archive code length "
         "table block literal distance output input buffer sliding").split()
total = 0
for d in range(40):
    folder = os.path.join(src, "dir%02d" % d)
    os.makedirs(folder)
    for i in range(75):
        kind = rng.random()
        path = os.path.join(folder, "f%03d" % i)
        if kind < 0.70:
            data = " ".join(rng.choice(words) for _ in range(rng.randint(2000, 9000))).encode()
        elif kind < 0.95:
            # Structured binary: records with small counters, compresses moderately.
            data = b"".join(bytes([j & 0xFF, (j >> 8) & 0xFF, rng.randint(0, 15), 0x55])
                            for j in range(rng.randint(4000, 20000)))
        else:
            data = rng.randbytes(rng.randint(50000, 200000))
        with open(path, "wb") as f:
            f.write(data)
        total += len(data)
# A few large files, as real packages have.
for i in range(4):
    data = (" ".join(rng.choice(words) for _ in range(300000))).encode() * 4
    with open(os.path.join(src, "large%d.txt" % i), "wb") as f:
        f.write(data)
    total += len(data)
files = sum(len(fs) for _, _, fs in os.walk(src))
archive = os.path.join(work, "bench.zip")
subprocess.run(["zip", "-q", "-r", "-6", archive, "."], cwd=src, check=True)
print("archive: %d files, %.1f MB uncompressed, %.1f MB compressed"
      % (files, total / 1e6, os.path.getsize(archive) / 1e6))

out = os.path.join(work, "out")
tools = {
    "ours": [ours, archive, out],
    # The same with every 2048-byte block written by its own host system call.
    "ours-unbuffered": [ours, "--unbuffered", archive, out],
    "unzip": ["unzip", "-o", "-q", archive, "-d", out],
    "bsdtar": ["bsdtar", "-xf", archive, "-C", out],
}
times = {name: [] for name in tools}
for r in range(rounds):
    for name, cmd in tools.items():
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
        start = time.perf_counter()
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
        times[name].append(time.perf_counter() - start)
        if name.startswith("ours") and r == 0:
            if subprocess.run(["diff", "-r", "-q", src, out]).returncode != 0:
                sys.exit("extract_bench: our output differs from the source tree")
median = {name: statistics.median(t) for name, t in times.items()}
for name in tools:
    print("%-15s median %.3f s over %d rounds" % (name, median[name], rounds))
for ours in ("ours", "ours-unbuffered"):
    for peer in ("unzip", "bsdtar"):
        print("speed %s/%s: %.2f" % (ours, peer, median[peer] / median[ours]))
PY

build/host-release/tests/bench_inflate --benchmark_min_time=0.5 2>/dev/null | grep -E "InflateStream / zlib" || true
echo "win32 stub: $(stat -c %s build/win32/sfxstub.exe) bytes"
