#!/bin/bash
# Loads the bash completion into a plain bash and checks what it offers for
# command lines typed in a scratch board folder.
# Usage: completion_test.sh COMPLETION-FILE ZQKSETUP ZQKDUMP ZQKSHOW
set -u
completion=$1
declare -A program
for name in zqksetup zqkdump zqkshow; do
  program[$name]=$(realpath -- "$2") || exit 1
  shift
done

# shellcheck source=/dev/null
source "$completion" || exit 1
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
mkdir board sub old.cnf
touch ZQK.CNF ports.cnf notes.txt 1.MSG 2.msg ZQKCNF.BIN old.bin board/MAIN.CNF board/x.txt
failures=0

# Completes LINE as typed (a trailing blank starts a new word) and prints the
# offers sorted, one line each.
offers() {
  local line=$1
  local -a words
  read -r -a words <<<"$line"
  [[ $line == *' ' ]] && words+=('')
  COMP_WORDS=("${words[@]}")
  COMP_CWORD=$((${#words[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  local function
  function=$(complete -p "${words[0]}" | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
  "$function" "${words[0]}" "${words[COMP_CWORD]}" "${words[COMP_CWORD - 1]}"
  if ((${#COMPREPLY[@]})); then
    printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
  fi
}

# expect LINE OFFER...: the offers for LINE are exactly the OFFERs.
expect() {
  local line=$1 got want
  shift
  got=$(offers "$line")
  want=$(if (($#)); then printf '%s\n' "$@" | LC_ALL=C sort; fi)
  if [[ $got != "$want" ]]; then
    echo "FAIL: '$line' offers [${got//$'\n'/ }], expected [${want//$'\n'/ }]"
    failures=$((failures + 1))
  fi
}

# zqksetup: options before the names, then a source, then any output file.
expect 'zqksetup --ch' --check
expect 'zqksetup --' --help --version --check --explain --strict --
expect 'zqksetup --check --' --strict --
expect 'zqksetup --strict --' --check --
expect 'zqksetup --check --strict --' --
expect 'zqksetup --explain --' --
expect 'zqksetup -C --he'
expect 'zqksetup ' ZQK.CNF ports.cnf board old.cnf sub
expect 'zqksetup --check ' ZQK.CNF ports.cnf board old.cnf sub
expect 'zqksetup -- ' ZQK.CNF ports.cnf board old.cnf sub
expect 'zqksetup Z' ZQK.CNF
expect 'zqksetup ZQK.CNF ' 1.MSG 2.msg ZQK.CNF ZQKCNF.BIN board notes.txt old.bin old.cnf ports.cnf sub
expect 'zqksetup ZQK.CNF --ch'
expect 'zqksetup ZQK.CNF OUT '
expect 'zqksetup -C ' board old.cnf sub
expect 'zqksetup -C board ' MAIN.CNF
expect 'zqksetup -C board --explain MAIN.CNF ' MAIN.CNF x.txt

# zqkdump: each option once, anywhere before "--", and stored messages.
expect 'zqkdump --s' --strict --strip-kludges
expect 'zqkdump --strict --' --crlf --strip-kludges --
expect 'zqkdump ' 1.MSG 2.msg board old.cnf sub
expect 'zqkdump 1.MSG ' 1.MSG 2.msg board old.cnf sub
expect 'zqkdump 1.MSG --cr' --crlf
expect 'zqkdump --crlf 1.MSG --' --strict --strip-kludges --
expect 'zqkdump -- 1.MSG --cr'

# zqkshow: one mode, then compiled files; --diff takes two.
expect 'zqkshow --b' --budget
expect 'zqkshow --diff --' --
expect 'zqkshow ' ZQKCNF.BIN old.bin board old.cnf sub
expect 'zqkshow --diff old.bin ' ZQKCNF.BIN old.bin board old.cnf sub
expect 'zqkshow --diff old.bin ZQKCNF.BIN '
expect 'zqkshow --source ZQKCNF.BIN '

# Every option a program's --help names is offered as a first word.
for name in zqksetup zqkdump zqkshow; do
  offered=$(offers "$name -")
  # shellcheck disable=SC2086 # the emulator's words, when the programs are another machine's
  options=$(${ZQK_EMULATOR:-} "${program[$name]}" --help | sed -n 's/^ \{1,\}\(-[^ ,]*\).*/\1/p')
  if ! grep -qx -- --help <<<"$options"; then
    echo "FAIL: $name --help lists no options"
    failures=$((failures + 1))
  fi
  for option in $options; do
    if ! grep -qxF -- "$option" <<<"$offered"; then
      echo "FAIL: $name --help names $option, which the completion does not offer"
      failures=$((failures + 1))
    fi
  done
done

((failures == 0)) && echo "completion: all good"
exit $((failures != 0))
