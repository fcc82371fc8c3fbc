#!/usr/bin/env bash
# ident_bench.sh - times a zqksetup run that makes a 32767k ident file, beside
# fallocate and dd making a file of the same size, in one run.
#
# Usage: bench/ident_bench.sh [path/to/zqksetup]   (default build/zqksetup)
# RUNS=n sets the runs per command (default 20); BENCH_DIR the folder to work in
# (default $TMPDIR or /tmp; put it on the disk you care about).
# Uses hyperfine when it is installed (BENCH_TOOL=time forces the fallback), else
# bash's time over the same commands.
set -euo pipefail

zqksetup=$(realpath "${1:-build/zqksetup}")
runs=${RUNS:-20}
kilobytes=32767
bytes=$((kilobytes * 1000))
work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/zqk-ident-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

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

# Every command runs in the work folder, on relative names, so no shell is needed.
cd "$work"
clean="rm -f IDENT.DAT TEMP.DAT USERS.DAT fallocate.out dd.out"
run_setup="'$zqksetup'"
run_fallocate="fallocate -l $bytes fallocate.out"
run_dd="dd if=/dev/zero of=dd.out bs=1M count=$bytes iflag=count_bytes status=none"

# One checked run first: the bench means nothing if the file is not made whole.
$clean
"$zqksetup" >/dev/null || { echo "zqksetup failed in $work" >&2; exit 1; }
size=$(stat -c %s IDENT.DAT)
if [ "$size" != "$bytes" ]; then
  echo "IDENT.DAT is $size bytes, expected $bytes" >&2
  exit 1
fi
echo "ident file: $bytes bytes, $(($(stat -c %b IDENT.DAT) * $(stat -c %B IDENT.DAT))) bytes allocated, on $(df -T . | awk 'NR==2 {print $2}')"

if [ "${BENCH_TOOL:-}" != time ] && command -v hyperfine >/dev/null 2>&1; then
  # The last row's prepare makes the data files, so it shows what the run costs
  # with nothing to create: the rest of the first row is the ident fill.
  hyperfine -N --warmup 3 --runs "$runs" \
    -p "$clean" -n "zqksetup (creates ident)" "$run_setup" \
    -p "$clean" -n "fallocate -l $bytes" "$run_fallocate" \
    -p "$clean" -n "dd bs=1M" "$run_dd" \
    -p "$run_setup" -n "zqksetup (all files present)" "$run_setup"
  exit 0
fi

# Fallback: bash's time, mean wall-clock seconds over the runs.
TIMEFORMAT=%R
measure() {
  local name=$1 command=$2 keep=${3:-}
  local total=0 t
  for ((i = 0; i < runs; i++)); do
    [ -n "$keep" ] || eval "$clean"
    t=$({ time eval "$command" >/dev/null 2>&1; } 2>&1)
    total=$(awk -v a="$total" -v b="$t" 'BEGIN {print a + b}')
  done
  awk -v n="$name" -v s="$total" -v r="$runs" 'BEGIN {printf "%-32s %8.2f ms mean of %d\n", n, 1000 * s / r, r}'
}
measure "zqksetup (creates ident)" "$run_setup"
measure "fallocate -l $bytes" "$run_fallocate"
measure "dd bs=1M" "$run_dd"
"$zqksetup" >/dev/null
measure "zqksetup (all files present)" "$run_setup" keep
