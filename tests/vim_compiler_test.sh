#!/bin/sh
# Vim with the add-on of vim/: :make runs zqksetup --check through the compiler
# plugin and jumps to the error; a hand-written sample in the located form (columns,
# echoed lines and carets, an include chain, a -C folder) lands where it says; the
# file types and the syntax's line classes are right.
# Usage: vim_compiler_test.sh VIM-ADDON-FOLDER ZQKSETUP EXAMPLES-FOLDER
# Exits 77 (skipped) where vim, or a vim with a quickfix list, is missing.
set -eu
addon=$1
zqksetup=$2
examples=$3

vim=$(command -v vim || true)
if [ -z "$vim" ]; then
  echo "vim is not installed (Debian package vim-nox): skipped"
  exit 77
fi
if ! "$vim" -N -u NONE -i NONE -es -c 'if !has("quickfix") | cquit | endif' -c 'qa!'; then
  echo "$vim has no quickfix list: skipped"
  exit 77
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zqk-vim.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "vim_compiler_test: $*" >&2
  exit 1
}

mkdir "$scratch/bin" "$scratch/board"
# A cross build's program runs through its emulator, named in ZQK_EMULATOR.
if [ -n "${ZQK_EMULATOR:-}" ]; then
  printf '#!/bin/sh\nexec %s "%s" "$@"\n' "$ZQK_EMULATOR" "$zqksetup" >"$scratch/bin/zqksetup"
  chmod +x "$scratch/bin/zqksetup"
else
  ln -s "$zqksetup" "$scratch/bin/zqksetup"
fi
zqksetup=$scratch/bin/zqksetup
cp "$examples/ZQK.CNF" "$examples/PORTS.CNF" "$scratch/board/"
cd "$scratch"

# Runs vim in the current folder with the add-on first in its runtime path, the
# commands given, then writes what the expression RESULT_EXPR gives to ./result.
run_vim() {
  rm -f result
  PATH="$scratch/bin:$PATH" "$vim" -N -u NONE -i NONE -es --cmd "set rtp^=$addon" "$@" \
    -c 'call writefile(split(g:result, "\n"), "result")' -c 'qa!' </dev/null >/dev/null 2>&1 || true
  [ -f result ] || fail "vim gave no result for: $*"
}
where='let g:result = expand("%") . ":" . line(".") . ":" . col(".")'
entries='let g:result = join(map(filter(getqflist(), "v:val.valid"), "bufname(v:val.bufnr) . \":\" . v:val.lnum . \":\" . v:val.col . \" \" . v:val.type"), "\n")'

# 1. Today's diagnostics, through :make: the private keep days out of range on
# line 62 of the main file. The column, where the program gives one, is the one.
sed '62s/.*/21/' "$examples/ZQK.CNF" >board/ZQK.CNF
(cd board && "$zqksetup" --check >/dev/null 2>"$scratch/check.err") && fail "the bad source compiled"
error=$(grep ': error: ' check.err | head -n 1)
case $error in
  ZQK.CNF:62:*) ;;
  *) fail "unexpected error line: $error" ;;
esac
column=$(echo "$error" | sed -n 's/^ZQK\.CNF:62:\([0-9][0-9]*\): .*/\1/p')
cd board
run_vim -c 'compiler zqksetup' -c 'let g:prg = &makeprg' -c 'silent make' \
  -c "$where . \"|\" . g:prg"
[ "$(cat result)" = "ZQK.CNF:62:${column:-1}|zqksetup --check" ] ||
  fail ":make landed at $(cat result), not ZQK.CNF:62:${column:-1}"
# Every error and note of that run is an entry, and nothing else is: not the report,
# not its "Major error in line" line, not the summary.
run_vim -c 'compiler zqksetup' -c 'silent make' -c "$entries"
expected=$(awk '{
  if (match($0, /^[^ :]+:[0-9]+(:[0-9]+)?: (error|warning|note): /) == 0) next
  split(substr($0, 1, RLENGTH), f, /: ?/)
  print f[1] ":" f[2] ":" (f[4] == "" ? 0 : f[3]) " " substr(f[f[4] == "" ? 3 : 4], 1, 1)
}' "$scratch/check.err")
[ "$(cat result)" = "$expected" ] || fail "the entries of :make were
$(cat result)
not
$expected"
cd ..

# 2. The located form, by hand: an include chain, echoed lines and carets, notes with
# and without a column, a -C folder's name, a quoted value, the summary.
cat >sample.err <<'EOF'
In file included from board/A.CNF:2,
                 from board/ZQK.CNF:10:
board/PORTS.CNF:21:3: error: Invalid number of stop bits
   21 | 1 3 2400 N 3 B 0
      |   ^
board/PORTS.CNF:22: note: the report names the next line, the description
board/ZQK.CNF:30:1: warning: the number "10O" is read as 10, the characters after its digits ignored
   30 | 10O
      | ^~~
board/ZQK.CNF:15: note: the general settings began here
board/ZQK.CNF: 1 warning, 1 error
Major error in line 22.of file PORTS.CNF.Invalid number of stop bits
EOF
cp "$examples/ZQK.CNF" board/ZQK.CNF
run_vim -c 'compiler zqksetup' -c 'cgetfile sample.err' -c "$entries"
[ "$(cat result)" = "board/PORTS.CNF:21:3 e
board/PORTS.CNF:22:0 n
board/ZQK.CNF:30:1 w
board/ZQK.CNF:15:0 n" ] || fail "the sample's entries were
$(cat result)"
run_vim -c 'compiler zqksetup' -c 'cgetfile sample.err' -c 'cfirst' -c "$where"
[ "$(cat result)" = "board/PORTS.CNF:21:3" ] || fail "the sample landed at $(cat result)"

# 3. The file types, and the line classes of the syntax in each file.
syntax_at='let g:result = &filetype . join(map([%s], "\" \" . synIDattr(synID(v:val, 1, 1), \"name\")"), "")'
cd board
run_vim -c 'filetype on' -c 'syntax on' -c 'edit ZQK.CNF' \
  -c "$(printf "$syntax_at" '1, 2, 10, 15, 88')"
[ "$(cat result)" = "zqkcnf zqkCommentChar zqkComment zqkInclude  zqkEndMark" ] ||
  fail "ZQK.CNF: $(cat result)"
run_vim -c 'filetype on' -c 'syntax on' -c 'edit PORTS.CNF' \
  -c "$(printf "$syntax_at" '1, 17, 41')"
[ "$(cat result)" = "zqkcnf zqkComment zqkNumber zqkEndMark" ] || fail "PORTS.CNF: $(cat result)"
# The comment character is the main file's first byte, in its includes too.
printf '#\n# a comment\nGB7ZQK\n#include SUB.INC\n' >ZQK.CNF
printf '# a comment\n; a value\n' >SUB.INC
run_vim -c 'filetype on' -c 'syntax on' -c 'edit SUB.INC' -c "$(printf "$syntax_at" '1, 2')"
[ "$(cat result)" = "zqkcnf zqkComment " ] || fail "SUB.INC: $(cat result)"
echo "vim: :make and the located form land on the right file, line and column"
