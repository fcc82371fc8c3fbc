#!/usr/bin/env bash
# ident_bench.sh - a zqksetup run that creates its data files (the temp file, the largest
# ident file, 32767k, and the user file), beside the same durable work in C: every file
# synced, and the folder once (bench/ident_floor.c); and beside fallocate making the ident
# file alone, then sync of it and of the folder. The commands run once a round, in a
# shuffled order (see pairs.py), each after the data files are removed and a sync, and the
# figures are medians of the ratios round by round.
#
# Usage: bench/ident_bench.sh [path/to/zqksetup]   (default build/zqksetup)
# RUNS=n sets the rounds (default 40); BENCH_DIR the folder to work in (default $TMPDIR
# or /tmp; put it on the disk you care about). Needs python3 and a C compiler.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
zqksetup=$(realpath "${1:-build/zqksetup}")
runs=${RUNS:-40}
kilobytes=32767
bytes=$((kilobytes * 1000))
work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/zqk-ident-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/ident_floor" "$here/ident_floor.c"

# The smallest complete source, with the largest ident file it allows.
{
  printf ';;\n1 1 9600 N 0 A 0\nConsole\n------\nA\n'
  printf 'w1\nw2\nw3\n'
  for i in 1 2 3 4 5 6; do printf 'text %s\n' "$i"; done
  printf 'USERS.DAT\n'
  for k in 1 2 3 4; do printf 'F%s.DAT\n' "$k"; done
  printf 'TEMP.DAT\n'
  for k in 6 7 8 9; do printf 'F%s.DAT\n' "$k"; done
  printf 'IDENT.DAT\n'
  printf '%s\n2\n2\n2\n0\n300\n300\n300\n0\nafter numbers\nGBR\n' "$kilobytes"
  printf -- '------\n------\n------\n------\n------\n'
} >"$work/ZQK.CNF"

# One checked run first: the bench means nothing if the files are not made whole.
cd "$work"
"$zqksetup" >/dev/null || { echo "zqksetup failed in $work" >&2; exit 1; }
size=$(stat -c %s IDENT.DAT)
if [ "$size" != "$bytes" ]; then
  echo "IDENT.DAT is $size bytes, expected $bytes" >&2
  exit 1
fi
echo "ident file: $bytes bytes, $(($(stat -c %b IDENT.DAT) * $(stat -c %B IDENT.DAT))) bytes allocated, on $(df -T . | awk 'NR==2 {print $2}')"

python3 - "$here" "$work" "$zqksetup" "$runs" "$bytes" \
  "$(stat -c %s ZQKCNF.BIN)" "$(stat -c %s USERS.DAT)" <<'PY'
import sys
here, work, zqksetup, runs, ident, compiled, users = sys.argv[1:8]
sys.path.insert(0, here)
import pairs

clean = ["sh", "-c", "rm -f TEMP.DAT IDENT.DAT USERS.DAT && sync"]
floor = [work + "/ident_floor", "ZQK.CNF", "ZQKCNF.BIN", compiled, "TEMP.DAT", "IDENT.DAT",
         ident, "USERS.DAT", users]
fallocate = ["sh", "-c", "fallocate -l %s IDENT.DAT && sync IDENT.DAT ." % ident]
pairs.row("zqksetup creating its data files", [("zqksetup", [zqksetup]), ("C floor", floor),
          ("fallocate + sync", fallocate)], int(runs), work, prepare=clean)
PY
