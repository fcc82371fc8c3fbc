#!/usr/bin/env bash
# setup_bench.sh - times a whole zqksetup run, its data files present, beside its floor:
# a small static program that reads the same source, writes a file of the compiled
# size, fsyncs it, renames it over the output and fsyncs the folder; and the same floor
# linked as zqksetup is (dynamic C library, PIE, bound at load), to show what the link
# mode costs. Three sources: the smallest that compiles; the largest the language takes,
# every table full (1081 swop lines) and the string area to within bytes of its 50000;
# and the smallest with 60 MB of comment lines, where reading the source is the work.
# The three programs run once a round, in a shuffled order and each after a sync (see
# pairs.py), and each figure is the median of the ratios round by round, wall and cpu,
# with the smallest and largest ratio for the spread.
#
# Usage: bench/setup_bench.sh [path/to/zqksetup]   (default build/zqksetup)
# RUNS=n sets the rounds (default 50); BENCH_DIR the folder to work in (default $TMPDIR
# or /tmp). Needs python3 and a C compiler.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
zqksetup=$(realpath "${1:-build/zqksetup}")
runs=${RUNS:-50}
work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/zqk-setup-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

cc -O2 -static -o "$work/setup_floor" "$here/setup_floor.c" 2>/dev/null ||
  cc -O2 -o "$work/setup_floor" "$here/setup_floor.c"
cc -O2 -fPIE -pie -Wl,-z,relro,-z,now -o "$work/setup_floor_linked" "$here/setup_floor.c"

# The general settings and the sections after them, with messages from $1.
general() {
  printf 'w1\nw2\nw3\n'
  for i in 1 2 3 4 5 6; do printf 'text %s\n' "$i"; done
  for k in 0 1 2 3 4 5 6 7 8 9 10; do printf 'F%s.DAT\n' "$k"; done
  printf '100\n2\n2\n2\n0\n300\n300\n300\n0\nafter numbers\nGBR\n------\n'
}

mkdir "$work/minimal" "$work/largest" "$work/comments"
minimal() {
  printf ';;\n1 1 9600 N 0 A 0\nConsole\n------\nA\n'
  general
  printf -- '------\n------\n------\n------\n'
}
minimal >"$work/minimal/ZQK.CNF"
# 60 MB of comment lines of 79 bytes after the first line; the largest source read is 64 MB.
{
  printf ';;\n'
  python3 -c 'import sys; sys.stdout.write((";" + "comment text " * 6 + "\n") * 760000)'
  minimal | tail -n +2
} >"$work/comments/ZQK.CNF"

# Every section at its limit: four ports (one Hayes), 28 events with texts, 1081 swop
# lines of two fields, five device types of five responses, 119 long messages.
{
  printf ';;\n; the largest source: every table full\n'
  printf '1 1 9600 N 0 A 0\nConsole\n2 2 2400 E 3 B 0\nModem\n'
  for m in 1 2 3 4 5 6; do printf 'ATZ%s\n' "$m"; done
  printf '5\n3 1 1200 O 1 C 0\nTNC\n0 1 9600 N 4 D 0\nPipe\n------\nA\n'
  general
  for e in $(seq 1 28); do printf '%s 12 30 64 EVENT%s\n' $((e % 10)) "$e"; done
  printf -- '------\n'
  for s in $(seq 1 1081); do printf 'CALL%s > HOME%s &\n' $((s % 100)) $((s % 10)); done
  printf -- '------\n'
  for d in 1 2 3 4 5; do
    printf '%s Y\nline one\nline two\nline three\nline four\nline five\n' "$d"
    for r in 1 2 3 4 5; do printf '%s response %s\n' "$r" "$r"; done
    printf -- '------\n'
  done
  printf -- '------\n'
  body=$(printf 'message text %.0s' $(seq 1 18))
  for n in $(seq 1 119); do printf '%s %s\n' "$n" "$body"; done
  printf -- '------\n'
} >"$work/largest/ZQK.CNF"

commands=()
for source in minimal largest comments; do
  cd "$work/$source"
  # One checked run first; it also makes the data files, so every timed run has them.
  "$zqksetup" >/dev/null || { echo "zqksetup failed on the $source source" >&2; exit 1; }
  bytes=$(stat -c %s ZQKCNF.BIN)
  echo "$source source: $(stat -c %s ZQK.CNF) bytes, ZQKCNF.BIN $bytes bytes"
  commands+=("$source" "$bytes")
done

python3 - "$here" "$work" "$zqksetup" "$runs" "${commands[@]}" <<'PY'
import sys
here, work, zqksetup, runs = sys.argv[1:5]
sys.path.insert(0, here)
import pairs

sources = sys.argv[5:]
for i in range(0, len(sources), 2):
    source, size = sources[i], sources[i + 1]
    floor = ["ZQK.CNF", "ZQKCNF.BIN", size]
    pairs.row("%s source" % source, [("zqksetup", [zqksetup]),
              ("static floor", [work + "/setup_floor"] + floor),
              ("floor linked alike", [work + "/setup_floor_linked"] + floor)],
              int(runs), work + "/" + source, prepare=["sync"])
PY
