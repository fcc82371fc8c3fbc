# bash completion for zqksetup, zqkdump and zqkshow.
# Installed once under each program's name, so whichever is loaded first
# completes all three. Plain bash: it needs nothing from bash-completion.

# Options come before the names (zqkdump's anywhere before them) and "--" ends
# them; --help and --version count only as the sole argument, so they are offered
# only as the first word.

# Sets COMPREPLY to the folders under CUR and, with EXT, to the files whose names
# end in .EXT in either case (all files without it); names are taken from DIR.
_zqk_files() {
  local cur=$1 ext=$2 dir=${3:-.} pattern='' c name
  local -a found=()
  compopt -o filenames 2>/dev/null
  if [[ -n $ext ]]; then
    for ((c = 0; c < ${#ext}; c++)); do
      name=${ext:c:1}
      pattern+="[${name,,}${name^^}]"
    done
    pattern="!*.$pattern"
  fi
  mapfile -t found < <(cd -- "$dir" 2>/dev/null && compgen -f -X "$pattern" -- "$cur")
  COMPREPLY=()
  for name in "${found[@]}"; do
    [[ -d $dir/$name ]] || COMPREPLY+=("$name")
  done
  mapfile -t -O ${#COMPREPLY[@]} COMPREPLY < <(cd -- "$dir" 2>/dev/null && compgen -d -- "$cur")
}

# Sets COMPREPLY to the words of OFFER that start with CUR.
_zqk_words() {
  mapfile -t COMPREPLY < <(compgen -W "$2" -- "$1")
}

# zqksetup [-C DIR] [--check [--strict] | --explain] [SOURCE [OUTPUT]]
_zqksetup() {
  local cur=${COMP_WORDS[COMP_CWORD]} word dir=. mode='' strict='' names=0 options=1 i
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if ((options)); then
      case $word in
        -C)
          ((i++))
          if ((i == COMP_CWORD)); then
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            return
          fi
          dir=${COMP_WORDS[i]}
          [[ $dir == "~"/* ]] && dir=$HOME/${dir#"~"/}
          continue
          ;;
        --check | --explain) mode=$word && continue ;;
        --strict) strict=1 && continue ;;
        --) options=0 && continue ;;
      esac
      options=0
    fi
    ((names++))
  done
  COMPREPLY=()
  if ((options)) && [[ $cur == -* ]]; then
    local offer='-C --check --explain --strict --'
    # --strict goes only with --check.
    case $mode$strict in
      --check) offer='-C --strict --' ;;
      1) offer='-C --check --' ;;
      ?*) offer='-C --' ;;
    esac
    ((COMP_CWORD == 1)) && offer="--help --version $offer"
    _zqk_words "$cur" "$offer"
    ((${#COMPREPLY[@]})) && return
  fi
  # SOURCE and OUTPUT are found in the -C folder; further names are ignored.
  case $names in
    0) _zqk_files "$cur" CNF "$dir" ;;
    1) _zqk_files "$cur" '' "$dir" ;;
  esac
}

# zqkdump [--crlf] [--strict] [--strip-kludges] PATTERN...; the options may stand
# anywhere before "--".
_zqkdump() {
  local cur=${COMP_WORDS[COMP_CWORD]} word options=1 i
  local offer='--crlf --strict --strip-kludges --'
  ((COMP_CWORD == 1)) && offer="--help --version $offer"
  for ((i = 1; i < COMP_CWORD && options; i++)); do
    word=${COMP_WORDS[i]}
    case $word in
      --crlf | --strict | --strip-kludges) offer=${offer/$word/} ;;
      --) options=0 ;;
    esac
  done
  COMPREPLY=()
  if ((options)) && [[ $cur == -* ]]; then
    _zqk_words "$cur" "$offer"
    ((${#COMPREPLY[@]})) && return
  fi
  _zqk_files "$cur" MSG
}

# zqkshow [--source] [FILE] | --diff OLD NEW | --budget [FILE]
_zqkshow() {
  local cur=${COMP_WORDS[COMP_CWORD]} word mode='' names=0 options=1 i
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if ((options)); then
      case $word in
        --source | --diff | --budget)
          [[ -z $mode ]] && mode=$word && continue
          ;;
        --) options=0 && continue ;;
      esac
      options=0
    fi
    ((names++))
  done
  COMPREPLY=()
  if ((options)) && [[ $cur == -* ]]; then
    local offer='--'
    [[ -z $mode ]] && offer='--source --diff --budget --'
    ((COMP_CWORD == 1)) && offer="--help --version $offer"
    _zqk_words "$cur" "$offer"
    ((${#COMPREPLY[@]})) && return
  fi
  local most=1
  [[ $mode == --diff ]] && most=2
  ((names < most)) && _zqk_files "$cur" BIN
}

complete -F _zqksetup zqksetup
complete -F _zqkdump zqkdump
complete -F _zqkshow zqkshow
