#!/bin/sh
# dump_bench.sh - zqkdump side by side with cat over the same stored messages, as ratios.
# Usage: bench/dump_bench.sh [zqkdump] [runs] [rows]
#   zqkdump  the built program (default build/zqkdump)
#   runs     timed pairs per row, after one warm-up pair (default 5)
#   rows     a pattern of row names to run, as grep -E takes it (default: all)
# Each row runs zqkdump and cat in turn, A B A B, and prints the median time of each,
# the median of the pair-by-pair ratios zqkdump / cat, and the peak memory of each.
# Needs python3 and about 2 GB in TMPDIR. Not part of make test.
set -eu
dump=${1:-build/zqkdump}
runs=${2:-5}
rows=${3:-.}
case $dump in /*) ;; *) dump=$(pwd)/$dump ;; esac
[ -x "$dump" ] || { echo "no program at $dump (build first)" >&2; exit 1; }
command -v python3 >/dev/null || { echo "python3 is needed" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/dump_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

python3 - "$work" "$dump" "$runs" "$rows" <<'PY'
import os, re, statistics, subprocess, sys, time

work, dump, runs, rows = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
MB = 1024 * 1024

def header(n):
    h = bytearray(190)
    h[0:5] = b"sysop"
    h[36:39] = b"ALL"
    s = b"Bulletin number %d" % n
    h[72:72 + len(s)] = s
    h[130] = ord("B")
    return bytes(h)

# Texts as tossers store them: lines ended by LF, lines ended by CR alone (real
# FidoNet text), or one line with no end; every text closed by a zero byte.
line = b"The quick brown fox jumps over the lazy dog, a line of sixty-nine b"
texts = {"LF": line + b"\n", "CR": line + b"\r", "none": line + b"x"}

def write_large(folder, count, size, kind):
    os.makedirs(folder)
    unit = texts[kind]
    chunk = unit * (MB // len(unit))
    for n in range(1, count + 1):
        with open("%s/%d.MSG" % (folder, n), "wb") as f:
            f.write(header(n))
            for _ in range(size // MB):
                f.write(chunk)
            f.write(b"\0")

def write_small(folder, count):
    os.makedirs(folder)
    body = (line + b"\r") * 29 + b"\0"  # ~2 KB each
    for n in range(1, count + 1):
        with open("%s/%d.MSG" % (folder, n), "wb") as f:
            f.write(header(n) + body)

def run_once(argv, cwd, sink):
    out = subprocess.DEVNULL
    if sink == "file":
        out = open(os.path.join(work, "out.bin"), "wb")
    # time(1) reports the peak of the process it starts, which python's own size would
    # otherwise inflate (the high-water mark survives exec).
    peak = os.path.join(work, "peak.txt")
    start = time.perf_counter()
    subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak] + argv, cwd=cwd, stdout=out,
                   stderr=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    if sink == "file":
        out.close()
    with open(peak) as f:
        return elapsed, int(f.read().split()[-1])

def shell(command, sink):
    # A pipe row reads the output with cat, as a next program in a pipeline would.
    return ["sh", "-c", command + (" | cat >/dev/null" if sink == "pipe" else "")]

def row(name, cwd, dump_command, cat_command, sink):
    if not re.search(rows, name):
        return
    a, b = shell(dump_command, sink), shell(cat_command, sink)
    run_once(a, cwd, sink)
    run_once(b, cwd, sink)
    ta, tb, ratios, ma, mb = [], [], [], 0, 0
    for _ in range(runs):
        t1, m1 = run_once(a, cwd, sink)
        t2, m2 = run_once(b, cwd, sink)
        ta.append(t1); tb.append(t2); ratios.append(t1 / t2)
        ma, mb = max(ma, m1), max(mb, m2)
    print("%-44s %8.3f s %8.3f s %6.2f  %7d KB %7d KB" % (
        name, statistics.median(ta), statistics.median(tb), statistics.median(ratios), ma, mb),
        flush=True)

Z = "'" + dump + "'"
print("%d timed pairs a row, medians; peak memory is the largest process of the run" % runs)
print("%-44s %10s %10s %6s  %10s %10s" % ("row", "zqkdump", "cat", "ratio", "zqkdump", "cat"))
for count, size, label in ((4, 16 * MB, "4 x 16 MB"), (1, 256 * MB, "1 x 256 MB")):
    for kind in ("LF", "CR", "none"):
        tag = "%s, %s lines" % (label, kind) if kind != "none" else "%s, no line end" % label
        if not any(re.search(rows, "%s, %s" % (tag, s)) for s in ("null", "file", "pipe")):
            continue
        folder = os.path.join(work, "large")
        write_large(folder, count, size, kind)
        for sink in ("null", "file", "pipe"):
            row("%s, %s" % (tag, sink), folder, Z + " '*.MSG'", "cat *.MSG", sink)
        subprocess.run(["rm", "-rf", folder], check=True)

# The shell cannot pass 100000 names to one program; xargs splits them, as the README
# tells a sysop to.
xargs = "printf '%s\\0' *.MSG | xargs -0 "
for count in (10000, 100000):
    if not re.search(rows, "%d small" % count):
        continue
    folder = os.path.join(work, "small%d" % count)
    write_small(folder, count)
    cat = "cat *.MSG" if count <= 10000 else xargs + "cat"
    row("%d small messages, pattern quoted" % count, folder, Z + " '*.MSG'", cat, "null")
    if count == 100000:
        row("100000 small messages, names by xargs", folder, xargs + Z, xargs + "cat", "null")
    subprocess.run(["rm", "-rf", folder], check=True)

folder = os.path.join(work, "names")
if re.search(rows, "4000 names"):
    write_small(folder, 4000)
    row("4000 names given by the shell", folder, Z + " *.MSG", "cat *.MSG", "null")
PY
