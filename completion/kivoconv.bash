# bash completion for kivoconv.
#
# Options while the words so far are options (-o, --to-sqlite and --template
# take the next word, a file name; --table, --column, --comment and the
# selection words -k, -kk, -K, -@, -, and -D take a value), then file names.

_kivoconv_options='--to-kivo --to-utf8 --mend-line-ends --crlf --strict -o --in-place --to-sqlite
  --table --replace --fts --template --column --to-jsonl --from-jsonl
  -a -k -kk -kn -kw -K -s -r -u -dl -df -@ -@L -, -,I -c -D -h --help
  --to-csv --to-tsv --from-csv --from-tsv --no-header --bom --spreadsheet --sjis --escape
  --comment --ignore-extra'

_kivoconv() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=${COMP_WORDS[COMP_CWORD-1]}
  local i=1 options=1
  COMPREPLY=()
  while (( i < COMP_CWORD )); do
    case ${COMP_WORDS[i]} in
      -o | --to-sqlite | --template | --table | --column | --comment | -k | -kk | -K | -@ | -, | -D)
        i=$((i + 1)) ;;
      -*) ;;
      *) options=0; break ;;
    esac
    i=$((i + 1))
  done
  case $prev in
    --table | --column | --comment | -k | -kk | -K | -@ | -, | -D) return ;;  # a value of the user's
    -o | --to-sqlite | --template) ;;  # a file name
    *)
      if (( options )) && [[ $cur == -* ]]; then
        # --version means something only as the first word.
        local words=$_kivoconv_options
        (( COMP_CWORD == 1 )) && words+=' --version'
        mapfile -t COMPREPLY < <(compgen -W "$words" -- "$cur")
        return
      fi
      ;;
  esac
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}

complete -F _kivoconv kivoconv
