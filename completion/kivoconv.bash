# bash completion for kivoconv.
#
# Options while the words so far are options (-o and --template take the
# next word, a file name; --column and --comment take a word that is no file
# name, offered nothing), then file names.

_kivoconv_options='--to-kivo --to-utf8 --mend-line-ends --crlf --strict -o --in-place -h --help'
_kivoconv_options+=' --to-csv --to-tsv --from-csv --from-tsv --template --column --no-header'
_kivoconv_options+=' --bom --spreadsheet --sjis --escape --comment --ignore-extra'

_kivoconv() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=${COMP_WORDS[COMP_CWORD-1]}
  local i=1 options=1
  COMPREPLY=()
  while (( i < COMP_CWORD )); do
    case ${COMP_WORDS[i]} in
      -o | --template | --column | --comment) i=$((i + 1)) ;;
      -*) ;;
      *) options=0; break ;;
    esac
    i=$((i + 1))
  done
  if (( options )) && [[ $prev == --column || $prev == --comment ]]; then
    return
  fi
  if (( options )) && [[ $prev != -o && $prev != --template && $cur == -* ]]; then
    # --version means something only as the first word.
    local words=$_kivoconv_options
    (( COMP_CWORD == 1 )) && words+=' --version'
    mapfile -t COMPREPLY < <(compgen -W "$words" -- "$cur")
    return
  fi
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}

complete -F _kivoconv kivoconv
