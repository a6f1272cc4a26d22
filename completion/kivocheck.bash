# bash completion for kivocheck.
#
# As for kivo: options while the words so far are options, then file names.
# -@ and -, take the next word as their value, the -a forms with "s" one
# word for each "s"; those values are not completed.

_kivocheck_options='-@ -@L -, -,I -a11 -a12 -as1 -a1s -ass -T --format=json -h'

_kivocheck() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local i=1 word n l f
  COMPREPLY=()
  while (( i < COMP_CWORD )); do
    word=${COMP_WORDS[i]}
    [[ $word != -* ]] && break
    n=0
    case $word in
      -@|-,) n=1 ;;
      -a*)
        l=${word:2:1} f=${word:3:1}
        [[ $l == s ]] && n=$((n + 1))
        [[ $f == s ]] && n=$((n + 1)) ;;
    esac
    (( i + n >= COMP_CWORD )) && return  # a value: a mark, a separator or a string
    i=$((i + 1 + n))
  done
  if (( i == COMP_CWORD )) && [[ $cur == -* ]]; then
    # --help and --version mean something only as the first word.
    local words=$_kivocheck_options
    (( COMP_CWORD == 1 )) && words+=' --help --version'
    mapfile -t COMPREPLY < <(compgen -W "$words" -- "$cur")
    return
  fi
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}

complete -F _kivocheck kivocheck
