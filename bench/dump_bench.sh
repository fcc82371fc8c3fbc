#!/bin/sh
# dump_bench.sh - zqkdump side by side with cat and with the raw-read floor over the same
# stored messages, as ratios; then zqkdump against itself on work that should cost alike.
# Usage: bench/dump_bench.sh [zqkdump] [runs] [rows]
#   zqkdump  the built program (default build/zqkdump)
#   runs     timed rounds per row, after one warm-up round (default 5)
#   rows     a pattern of row names to run, as grep -E takes it (default: all)
# The floor (bench/dump_floor.c) lists the folder and opens, reads and writes each file in
# blocks of zqkdump's size, a plain loop of system calls. Each row runs its commands in
# turn, A B C A B C, and prints the median time of each, the median of the round-by-round
# ratios of zqkdump to each other command, and the peak memory of each.
# Needs python3, a C compiler and about 2 GB in TMPDIR. Not part of make test.
set -eu
dump=${1:-build/zqkdump}
runs=${2:-5}
rows=${3:-.}
case $dump in /*) ;; *) dump=$(pwd)/$dump ;; esac
[ -x "$dump" ] || { echo "no program at $dump (build first)" >&2; exit 1; }
command -v python3 >/dev/null || { echo "python3 is needed" >&2; exit 1; }

here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/dump_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/dump_floor" "$here/dump_floor.c"

python3 - "$work" "$dump" "$runs" "$rows" <<'PY'
import os, re, statistics, subprocess, sys, time

work, dump, runs, rows = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
floor = os.path.join(work, "dump_floor")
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

def row(name, cwd, commands, sink):
    """commands: zqkdump's command first, then what it is held against."""
    if not re.search(rows, name):
        return
    argvs = [shell(c, sink) for c in commands]
    for argv in argvs:
        run_once(argv, cwd, sink)
    times = [[] for _ in argvs]
    peaks = [0 for _ in argvs]
    ratios = [[] for _ in argvs[1:]]
    for _ in range(runs):
        for i, argv in enumerate(argvs):
            t, m = run_once(argv, cwd, sink)
            times[i].append(t)
            peaks[i] = max(peaks[i], m)
        for i in range(1, len(argvs)):
            ratios[i - 1].append(times[0][-1] / times[i][-1])
    print("%-44s %s  %s  %s" % (
        name, " ".join("%8.3f s" % statistics.median(t) for t in times),
        " ".join("%6.2f [%4.2f-%4.2f]" % (statistics.median(r), min(r), max(r)) for r in ratios),
        " ".join("%7d KB" % p for p in peaks)), flush=True)

Z = "'" + dump + "'"
F = "'" + floor + "'"
print("%d timed rounds a row, medians; ratios are zqkdump's, median [min-max];" % runs)
print("peak memory is the largest process of the run")
print("%-44s %10s %10s %10s  %19s %19s" % ("row", "zqkdump", "cat", "floor", "/ cat", "/ floor"))
for count, size, label in ((4, 16 * MB, "4 x 16 MB"), (1, 256 * MB, "1 x 256 MB")):
    for kind in ("LF", "CR", "none"):
        tag = "%s, %s lines" % (label, kind) if kind != "none" else "%s, no line end" % label
        if not any(re.search(rows, "%s, %s" % (tag, s)) for s in ("null", "file", "pipe")):
            continue
        folder = os.path.join(work, "large")
        write_large(folder, count, size, kind)
        for sink in ("null", "file", "pipe"):
            block = 1024 * 1024 if sink == "file" else 128 * 1024
            row("%s, %s" % (tag, sink), folder,
                [Z + " '*.MSG'", "cat *.MSG", "%s . %d" % (F, block)], sink)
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
    row("%d small messages, pattern quoted" % count, folder, [Z + " '*.MSG'", cat, F], "null")
    if count == 100000:
        row("100000 small messages, names by xargs", folder, [xargs + Z, xargs + "cat", F],
            "null")
    subprocess.run(["rm", "-rf", folder], check=True)

folder = os.path.join(work, "names")
if re.search(rows, "4000 names"):
    write_small(folder, 4000)
    row("4000 names given by the shell", folder, [Z + " *.MSG", "cat *.MSG", F], "null")
    subprocess.run(["rm", "-rf", folder], check=True)

# zqkdump against itself: each pair of commands does work that should cost alike.
print()
print("%-44s %10s %10s  %19s" % ("row", "A", "B", "A / B"))
def pair(name, cwd, a, b, sink="null"):
    row(name, cwd, [a, b], sink)

folder = os.path.join(work, "kludges")
if re.search(rows, "strip-kludges"):
    write_large(folder, 4, 16 * MB, "CR")
    pair("--strip-kludges / plain, 4 x 16 MB CR lines", folder,
         Z + " --strip-kludges '*.MSG'", Z + " '*.MSG'")
    subprocess.run(["rm", "-rf", folder], check=True)

top = os.path.join(work, "lookups")
if re.search(rows, "missing|alternating|patterns|folder part|case"):
    write_small(os.path.join(top, "msgs"), 100000)
    for sub in ("a", "b"):
        os.makedirs(os.path.join(top, sub))
        for n in range(1, 10001):
            os.link(os.path.join(top, "msgs", "%d.MSG" % n), os.path.join(top, sub, "%d.MSG" % n))
    with open(os.path.join(top, "folder.txt"), "w") as f:
        f.write("".join("msgs/%d.MSG\n" % n for n in range(1, 70001)))
    with open(os.path.join(top, "bare.txt"), "w") as f:
        f.write("".join("%d.MSG\n" % n for n in range(1, 70001)))
    with open(os.path.join(top, "lower.txt"), "w") as f:
        f.write("".join("%d.msg\n" % n for n in range(1, 100001)))
    with open(os.path.join(top, "exact.txt"), "w") as f:
        f.write("".join("%d.MSG\n" % n for n in range(1, 100001)))
    alternating = " ".join("a/%d.msg b/%d.msg" % (n, n) for n in range(1, 21))
    grouped = " ".join(["a/%d.msg" % n for n in range(1, 21)] + ["b/%d.msg" % n for n in range(1, 21)])
    pair("a missing name / a pattern matching nothing", top,
         Z + " msgs/missing.MSG", Z + " 'msgs/*.NOT'")
    pair("40 names alternating between folders / grouped", top, Z + " " + alternating,
         Z + " " + grouped)
    pair("9 patterns 1* to 9* / one *.MSG", os.path.join(top, "msgs"),
         Z + " " + " ".join("'%d*'" % n for n in range(1, 10)), Z + " '*.MSG'")
    pair("70000 names with a folder part / bare names", top, Z + " $(cat folder.txt)",
         "cd msgs && " + Z + " $(cat ../bare.txt)")
    pair("100000 names in another case / exact case", os.path.join(top, "msgs"),
         Z + " $(cat ../lower.txt)", Z + " $(cat ../exact.txt)")
    subprocess.run(["rm", "-rf", top], check=True)

# Memory at a million names: empty files, so the names are all there is.
folder = os.path.join(work, "million")
if re.search(rows, "million"):
    os.makedirs(folder)
    for n in range(1, 1000001):
        os.close(os.open("%s/%d.MSG" % (folder, n), os.O_CREAT | os.O_WRONLY, 0o644))
    pair("a million names, pattern quoted / the floor", folder, Z + " '*.MSG'", F)
    subprocess.run(["rm", "-rf", folder], check=True)
PY
