#!/bin/sh
# The nano syntax as installed: this build goes into a scratch prefix (or one is given),
# and nano, with only the installed zqkcnf.nanorc as its rc file, opens ZQK.CNF and an
# included file in a pseudo-terminal and leaves again. nano reads a syntax's rules only
# when a file takes it, so the file must be opened for its errors to show; none may.
# Usage: nano_syntax_test.sh CMAKE BUILD-FOLDER EXAMPLES-FOLDER
#    or: nano_syntax_test.sh --prefix PREFIX EXAMPLES-FOLDER   (installed already)
# Exits 77 (skipped) where nano, or script(1) for the terminal, is missing.
set -eu
installed_at=
[ "$1" != --prefix ] || installed_at=$2
examples=$3

for tool in nano script; do
  if ! command -v $tool >/dev/null 2>&1; then
    echo "$tool is not installed (Debian packages nano and bsdutils): skipped"
    exit 77
  fi
done

. "$(dirname "$0")/install_scratch.sh"
rc=$prefix/share/nano/zqkcnf.nanorc
[ -f "$rc" ] || fail "the install has no share/nano/zqkcnf.nanorc"
mkdir "$scratch/home" "$scratch/board"
cp "$examples/ZQK.CNF" "$examples/PORTS.CNF" "$scratch/board/"
cd "$scratch/board"

# Opens the file in nano on a terminal of 80 by 24, then ^X; what the terminal got is in
# ./screen. nano's own history and lock files go to the scratch home.
show() {
  rm -f ../screen
  (sleep 1; printf '\030') | HOME=$scratch/home TERM=xterm COLUMNS=80 LINES=24 \
    timeout 20 script -qec "nano --rcfile='$rc' --nohelp $*" ../screen \
    >/dev/null 2>&1 || true
  [ -s ../screen ] || fail "nano showed nothing for $*"
}
for args in ZQK.CNF PORTS.CNF "--syntax=zqkcnf NOTES.TXT"; do
  show "$args"
  errors=$(grep -a -o 'Error in [^[:cntrl:]]*' ../screen || true)
  [ -z "$errors" ] || fail "nano, opening $args: $errors"
done
# The file name chose the syntax: the first comment line comes in colour.
show ZQK.CNF
grep -a -q "$(printf '\033')\[3[0-9]m;; ZQK.CNF" ../screen ||
  fail "ZQK.CNF was shown without the syntax's colours"
echo "nano: the installed zqkcnf.nanorc loads without an error and colours ZQK.CNF"
