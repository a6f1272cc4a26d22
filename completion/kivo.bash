# bash completion for kivo.
#
# Options are completed while the words so far are options; the first word
# that does not begin with "-" ends the options, and from there on every word
# is a file name, as kivo itself reads its command line. Options that take the
# next word as their value (-D, -f, -@, -,, -k, -kk, -K, -e and the -a forms)
# complete that word as a file name where a file makes sense, and not at all
# otherwise.

_kivo_options='-D -T -f -@ -@L -, -,I -a11 -a12 -as1 -a1s -ass -k -kk -kn -kw -K -e -c -s -r -u -dl -df -i -o -h -h2'

# How many words after an option word are its values.
_kivo_values() {
  case $1 in
    -D|-f|-k|-kk|-K|-e) echo 1 ;;
    -@|-,) echo 1 ;;
    -a*)
      local l=${1:2:1} f=${1:3:1} n=0
      [[ $l == s ]] && n=$((n + 1))
      [[ $f == s ]] && n=$((n + 1))
      echo $n ;;
    *) echo 0 ;;
  esac
}

_kivo() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local i=1 word n owner=
  COMPREPLY=()

  # Walk the words before the current one as kivo does: options while they
  # begin with "-", each followed by the values it takes.
  while (( i < COMP_CWORD )); do
    word=${COMP_WORDS[i]}
    if [[ $word != -* ]]; then
      owner=files
      break
    fi
    n=$(_kivo_values "$word")
    if (( i + n >= COMP_CWORD )); then
      owner=$word
      break
    fi
    i=$((i + 1 + n))
  done

  case $owner in
    files) ;;
    -D|-f)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return ;;
    -e)
      # "$F" and a format file name. The "$" must reach kivo as it is: the
      # completed word keeps the user's opening quote, or escapes the "$".
      local name= prefix=
      case $cur in
        "'\$F"*) name=${cur#"'\$F"} prefix="'\$F" ;;
        '"$F'*) name=${cur#'"$F'} prefix='"\$F' ;;
        '"\$F'*) name=${cur#'"\$F'} prefix='"\$F' ;;
        '\$F'*) name=${cur#'\$F'} prefix='\$F' ;;
        '$F'*) name=${cur#'$F'} prefix='\$F' ;;
        *) return ;;
      esac
      local f
      while IFS= read -r f; do
        COMPREPLY+=("$prefix$f")
      done < <(compgen -f -- "$name")
      return ;;
    ?*) return ;;  # a keyword, a string, a mark or a separator
    *)
      if [[ $cur == -* ]]; then
        # --help and --version mean something only as the first word.
        local words=$_kivo_options
        (( COMP_CWORD == 1 )) && words+=' --help --version'
        mapfile -t COMPREPLY < <(compgen -W "$words" -- "$cur")
        return
      fi ;;
  esac

  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}

complete -F _kivo kivo
