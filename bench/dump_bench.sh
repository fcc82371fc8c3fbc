#!/bin/sh
# dump_bench.sh - zqkdump against cat over the same stored messages: time and peak memory.
# Usage: bench/dump_bench.sh [zqkdump] [count] [runs]
#   zqkdump  the built program (default build/zqkdump)
#   count    number of ~2 KB messages (default 10000)
#   runs     timed runs of each program; the best is reported (default 5)
set -eu
dump=${1:-build/zqkdump}
count=${2:-10000}
runs=${3:-5}
case $dump in /*) ;; *) dump=$(pwd)/$dump ;; esac
[ -x "$dump" ] || { echo "no program at $dump (build first)" >&2; exit 1; }
command -v python3 >/dev/null || { echo "python3 is needed to write the messages" >&2; exit 1; }

work=$(mktemp -d /tmp/dump_bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/small" "$work/large"

# Messages: a 190-byte header with names, subject and type byte, then text lines ended
# by LF and a final zero; ~2 KB each. Four large ones of 16 MB show that memory stays flat.
python3 - "$work" "$count" <<'PY'
import sys
work, count = sys.argv[1], int(sys.argv[2])
def header(n):
    h = bytearray(190)
    h[0:5] = b"sysop"
    h[36:39] = b"ALL"
    s = b"Bulletin number %d" % n
    h[72:72 + len(s)] = s
    h[130] = ord("B")
    return bytes(h)
line = b"The quick brown fox jumps over the lazy dog, line of text.\n"  # 59 bytes
for n in range(1, count + 1):
    with open("%s/small/%d.MSG" % (work, n), "wb") as f:
        f.write(header(n) + line * 31 + b"\x00")
for n in range(1, 5):
    with open("%s/large/%d.MSG" % (work, n), "wb") as f:
        f.write(header(n) + line * (16 * 1024 * 1024 // len(line)) + b"\x00")
PY

cd "$work"
bytes=$(cat small/*.MSG | wc -c)
echo "messages: $count in small/, $bytes bytes in all; 4 of 16 MB in large/"

# Prints the best wall-clock time of $runs runs (with the start of /usr/bin/time) and the peak resident set (KB) of the
# largest run; leaves the best time in $best.
measure() {
  label=$1
  shift
  best=""
  peak=0
  for i in $(seq "$runs"); do
    start=$(date +%s%N)
    /usr/bin/time -f "%M" -o time.txt "$@" > out.txt
    end=$(date +%s%N)
    t=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", (e - s) / 1e9 }')
    read -r m < time.txt
    best=$(awk -v a="$t" -v b="${best:-$t}" 'BEGIN { print (a < b ? a : b) }')
    [ "$m" -gt "$peak" ] && peak=$m
  done
  printf '%-24s best %6.3f s   peak %7d KB   output %d bytes\n' "$label" "$best" "$peak" \
    "$(wc -c < out.txt)"
}

# The shell expands the pattern for cat; zqkdump gets it whole and searches itself.
measure "cat small/*.MSG" sh -c 'cat small/*.MSG'
cat_small=$best
measure "zqkdump 'small/*.MSG'" "$dump" 'small/*.MSG'
dump_small=$best
awk -v d="$dump_small" -v c="$cat_small" \
  'BEGIN { if (c > 0) printf "zqkdump / cat: %.2f (goal: at most 1.5)\n", d / c }'
measure "cat large/*.MSG" sh -c 'cat large/*.MSG'
measure "zqkdump 'large/*.MSG'" "$dump" 'large/*.MSG'
