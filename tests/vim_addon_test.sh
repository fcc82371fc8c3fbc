#!/bin/sh
# The vim add-on as installed: this build goes into a scratch prefix (or one is given),
# with -u NONE and the package path of Debian's own vim moved under that prefix, finds
# it with no add-on manager. ZQK.CNF and its includes get their file type and syntax;
# :compiler zqksetup sets the check; :make on an included file, from another folder,
# lands on the error's file, line and column, ahead of an earlier warning; a
# hand-written sample in the located form lands where it says; g:loaded_zqkcnf turns
# it all off.
# Usage: vim_addon_test.sh CMAKE BUILD-FOLDER EXAMPLES-FOLDER
#    or: vim_addon_test.sh --prefix PREFIX EXAMPLES-FOLDER   (installed already, as
#        an unpacked package's usr/)
# Exits 77 (skipped) where vim, a vim with a quickfix list, or Debian's package path is
# missing.
set -eu
installed_at=
[ "$1" != --prefix ] || installed_at=$2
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

. "$(dirname "$0")/install_scratch.sh"
pack=$prefix/share/vim/vimfiles/pack/zqknet-tools/start/zqkcnf
for f in ftdetect/zqkcnf.vim syntax/zqkcnf.vim compiler/zqksetup.vim; do
  [ -f "$pack/$f" ] || fail "the install has no $pack/$f"
done

# The user's own vim folder is an empty one, so nothing of the machine's comes in.
mkdir "$scratch/home" "$scratch/bin" "$scratch/board"
HOME=$scratch/home
export HOME
# Debian's vim looks for packages in /usr/share/vim/vimfiles among others; the same
# path, with that folder under the scratch prefix.
"$vim" -N -u NONE -i NONE -es -c 'call writefile([&packpath], "'"$scratch"'/packpath")' -c 'qa!' \
  </dev/null >/dev/null 2>&1 || true
case ,$(cat "$scratch/packpath" 2>/dev/null), in
  *,/usr/share/vim/vimfiles,*) ;;
  *)
    echo "this vim does not look for packages in /usr/share/vim/vimfiles (not Debian's): skipped"
    exit 77
    ;;
esac
packpath=$(sed "s|/usr/share/vim/vimfiles|$prefix/share/vim/vimfiles|g" "$scratch/packpath")

# The installed program on PATH; a cross build's runs through its emulator.
installed=$prefix/bin/zqksetup
if [ -n "${ZQK_EMULATOR:-}" ]; then
  printf '#!/bin/sh\nexec %s "%s" "$@"\n' "$ZQK_EMULATOR" "$installed" >"$scratch/bin/zqksetup"
  chmod +x "$scratch/bin/zqksetup"
else
  ln -s "$installed" "$scratch/bin/zqksetup"
fi
cp "$examples/ZQK.CNF" "$examples/PORTS.CNF" "$scratch/board/"
cd "$scratch"

# Runs vim in the current folder as a stock vim starts (file types, syntax, then the
# packages), with the commands given, then writes what g:result holds to ./result.
run_vim() {
  rm -f result
  PATH="$scratch/bin:$PATH" "$vim" -N -u NONE -i NONE -es --cmd "set packpath=$packpath" \
    -c 'filetype plugin on' -c 'syntax on' -c 'packloadall' "$@" \
    -c 'call writefile(split(g:result, "\n"), "result")' -c 'qa!' </dev/null >/dev/null 2>&1 || true
  [ -f result ] || fail "vim gave no result for: $*"
}
where='let g:result = expand("%:p") . ":" . line(".") . ":" . col(".")'
entries='let g:result = join(map(filter(getqflist(), "v:val.valid"), "bufname(v:val.bufnr) . \":\" . v:val.lnum . \":\" . v:val.col . \" \" . v:val.type"), "\n")'

# 1. The file types and the compiler, from the package alone.
run_vim -c 'edit board/ZQK.CNF' -c 'let g:result = &filetype' -c 'compiler zqksetup' \
  -c 'let g:result .= "|" . &makeprg'
[ "$(cat result)" = "zqkcnf|zqksetup --check -C %:p:h:S" ] ||
  fail "ZQK.CNF and :compiler zqksetup gave $(cat result)"
run_vim -c 'edit board/PORTS.CNF' -c 'let g:result = &filetype'
[ "$(cat result)" = zqkcnf ] || fail "the included PORTS.CNF is of type $(cat result)"
# Turned off in the vimrc, it does nothing, and vim's own guess stands.
run_vim --cmd 'let g:loaded_zqkcnf = 1' -c 'edit board/ZQK.CNF' -c 'let g:result = &filetype' \
  -c 'compiler zqksetup' -c 'let g:result .= "|" . &makeprg . "|" . &syntax'
case $(cat result) in
  zqkcnf* | *zqksetup* | *zqkcnf) fail "g:loaded_zqkcnf left the add-on on: $(cat result)" ;;
esac

# 2. :make on an included file, from the folder above the board: the check runs on the
# ZQK.CNF beside that file and lands on the error, though a warning on an earlier line
# came first.
sed -e '17s/.*/0 1 9600 N 0 A 0 ZZ/' -e '21s/.*/1 3 2400 N 3 B 0/' "$examples/PORTS.CNF" \
  >board/PORTS.CNF
(cd / && "$scratch/bin/zqksetup" --check -C "$scratch/board" >/dev/null 2>"$scratch/check.err") &&
  fail "the bad source compiled"
error=$(grep ': error: ' check.err | head -n 1)
case $error in
  "$scratch/board/PORTS.CNF:21:"*) ;;
  *) fail "unexpected error line: $error" ;;
esac
grep -q "^$scratch/board/PORTS.CNF:17:.*: warning: " check.err ||
  fail "no warning on line 17: $(cat check.err)"
column=$(echo "$error" | sed -n 's/^.*PORTS\.CNF:21:\([0-9][0-9]*\): .*/\1/p')
run_vim -c 'edit board/PORTS.CNF' -c 'compiler zqksetup' -c 'silent make' -c "$where"
[ "$(cat result)" = "$scratch/board/PORTS.CNF:21:${column:-1}" ] ||
  fail ":make landed at $(cat result), not $scratch/board/PORTS.CNF:21:${column:-1}"
run_vim -c 'edit board/PORTS.CNF' -c 'compiler zqksetup' -c 'silent make' -c 'silent cfirst' \
  -c "$where"
[ "$(cat result)" = "$scratch/board/PORTS.CNF:21:${column:-1}" ] ||
  fail ":cfirst landed at $(cat result)"
# Every error, warning and note of that run is an entry, and nothing else is: not the
# report, not its "Major error in line" line, not the summary. The error and the notes
# after it come first, then the rest in the order printed.
run_vim -c 'edit board/PORTS.CNF' -c 'compiler zqksetup' -c 'silent make' -c "$entries"
expected=$(awk -v home="$scratch/" '
  match($0, /^[^ :]+:[0-9]+(:[0-9]+)?: (error|warning|note): /) {
    split(substr($0, 1, RLENGTH), f, /: ?/)
    sub("^" home, "", f[1])
    kind = substr(f[f[4] == "" ? 3 : 4], 1, 1)
    entry = f[1] ":" f[2] ":" (f[4] == "" ? 0 : f[3]) " " kind
    if (kind != "n") into = kind == "e" ? "errors" : "others"
    if (into == "errors") errors = errors entry "\n"; else others = others entry "\n"
  }
  END { printf "%s%s", errors, others }' check.err)
[ "$(cat result)" = "$expected" ] || fail "the entries of :make were
$(cat result)
not
$expected"

# 3. The located form, by hand: an include chain, echoed lines and carets, notes with
# and without a column, a -C folder's name, a quoted value, a file-level error, the
# summary; the error ahead of the warning printed before it.
cat >sample.err <<'EOF'
board/ZQK.CNF:30:1: warning: the number "10O" is read as 10, the characters after its digits ignored
   30 | 10O
      | ^~~
board/ZQK.CNF:15: note: the general settings began here
In file included from board/A.CNF:2,
                 from board/ZQK.CNF:10:
board/PORTS.CNF:21:3: error: Invalid number of stop bits
   21 | 1 3 2400 N 3 B 0
      |   ^
board/PORTS.CNF:22: note: the report names the next line, the description
board/ZQK.CNF: error: cannot open the source
board/ZQK.CNF: 1 warning, 1 error
Major error in line 22.of file PORTS.CNF.Invalid number of stop bits
EOF
cp "$examples/ZQK.CNF" "$examples/PORTS.CNF" board/
run_vim -c 'compiler zqksetup' -c 'cgetfile sample.err' -c "$entries"
[ "$(cat result)" = "board/PORTS.CNF:21:3 e
board/PORTS.CNF:22:0 n
board/ZQK.CNF:0:0 e
board/ZQK.CNF:30:1 w
board/ZQK.CNF:15:0 n" ] || fail "the sample's entries were
$(cat result)"
run_vim -c 'compiler zqksetup' -c 'cgetfile sample.err' -c 'cfirst' -c "$where"
[ "$(cat result)" = "$scratch/board/PORTS.CNF:21:3" ] || fail "the sample landed at $(cat result)"

# 4. The line classes of the syntax in each file.
syntax_at='let g:result = &filetype . join(map([%s], "\" \" . synIDattr(synID(v:val, 1, 1), \"name\")"), "")'
cd board
end_mark=$(grep -n -m 1 '^------' ZQK.CNF | cut -d: -f1)  # the one after the master flags
run_vim -c 'edit ZQK.CNF' -c "$(printf "$syntax_at" "1, 2, 10, 15, $end_mark")"
[ "$(cat result)" = "zqkcnf zqkCommentChar zqkComment zqkInclude  zqkEndMark" ] ||
  fail "ZQK.CNF: $(cat result)"
run_vim -c 'edit PORTS.CNF' -c "$(printf "$syntax_at" '1, 17, 41')"
[ "$(cat result)" = "zqkcnf zqkComment zqkNumber zqkEndMark" ] || fail "PORTS.CNF: $(cat result)"
# The comment character is the main file's first byte, in its includes too.
printf '#\n# a comment\nGB7ZQK\n#include SUB.INC\n' >ZQK.CNF
printf '# a comment\n; a value\n' >SUB.INC
run_vim -c 'edit SUB.INC' -c "$(printf "$syntax_at" '1, 2')"
[ "$(cat result)" = "zqkcnf zqkComment " ] || fail "SUB.INC: $(cat result)"
# A line end or a byte-order mark first, as the compiler takes it: then nothing is a comment.
printf '\n; no comment\n#include SUB.INC\n' >ZQK.CNF
run_vim -c 'edit ZQK.CNF' -c "$(printf "$syntax_at" '2')"
[ "$(cat result)" = "zqkcnf " ] || fail "ZQK.CNF after a line end: $(cat result)"
run_vim -c 'edit SUB.INC' -c "$(printf "$syntax_at" '1, 2')"
[ "$(cat result)" = "zqkcnf  " ] || fail "SUB.INC after a line end: $(cat result)"
printf '\357\273\277;;\n#include SUB.INC\n' >ZQK.CNF
run_vim -c 'edit SUB.INC' -c "$(printf "$syntax_at" '2')"
[ "$(cat result)" = "zqkcnf " ] || fail "SUB.INC after a byte-order mark: $(cat result)"
echo "vim: the installed add-on loads by itself; :make and the located form land on the error's file, line and column"
