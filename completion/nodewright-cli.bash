# bash completion for nodewright-cli.
# The subcommands, options and arguments come from the program's own `--help-all`, so the
# completion follows the program as it gains them; adapter names come from `adapters`.

# The program's help (on stdin) as records: "sub NAME", "opt SCOPE NAME VALUED" (SCOPE is "-"
# for the global options, VALUED 1 when the option takes a value) and "arg SUBCOMMAND NAME".
_nodewright_cli_parse_help() {
  awk '
    /^[^ ].*:$/ {
      block = $0; scope = "-"
      if (block ~ /^Arguments of /) { scope = substr(block, 14); sub(/:$/, "", scope) }
      next
    }
    /^  [^ ]/ {
      line = substr($0, 3); sub(/  .*/, "", line)   # the name column
      n = split(line, word, " ")
      if (block == "Subcommands:") { print "sub", word[1]; next }
      if (block != "Options:" && block !~ /^Arguments of /) next
      if (word[1] !~ /^-/) { print "arg", scope, word[1]; next }
      k = split(word[1], names, ",")
      for (i = 1; i <= k; i++) print "opt", scope, names[i], (n > 1 ? 1 : 0)
    }'
}

_nodewright_cli_grammar() {
  "$1" --help-all 2>/dev/null | _nodewright_cli_parse_help
}

_nodewright_cli_adapters() {
  LC_ALL=C "$1" adapters 2>/dev/null | sed -E 's/^[0-9]+\.//; s/ \([^()]*\)$//'
}

# The words up to the cursor as the program sees them: bash splits "02:00:..." at each ':' and
# "--adapter=lo" at the '=', and these are joined again. Sets `words`.
_nodewright_cli_words() {
  words=()
  local i w glue=0
  for ((i = 0; i <= COMP_CWORD; i++)); do
    w=${COMP_WORDS[i]}
    if ((i > 1)) && { ((glue)) || [[ $w == [:=] ]]; }; then
      words[-1]+=$w
    else
      words+=("$w")
    fi
    glue=0
    if [[ $w == [:=] ]]; then glue=1; fi
  done
}

_nodewright_cli() {
  local cmd=${COMP_WORDS[0]/#\~/$HOME} grammar words
  grammar=$(_nodewright_cli_grammar "$cmd") || return
  _nodewright_cli_words
  COMPREPLY=()
  local cword=$((${#words[@]} - 1))
  local cur=${words[cword]} prev=${words[cword - 1]}
  if [[ $cur == --*=* ]]; then
    prev=${cur%%=*}
    cur=${cur#*=}
  fi

  # The words before the cursor: the subcommand, and how many of its arguments are given.
  local sub="" args=0 i word skip=0 scope
  for ((i = 1; i < cword; i++)); do
    word=${words[i]}
    if ((skip)); then
      skip=0
    elif [[ $word == -* ]]; then
      if [[ $word != *=* ]] && grep -qxF "opt ${sub:--} $word 1" <<<"$grammar"; then skip=1; fi
    elif [[ -z $sub ]]; then
      sub=$word
    else
      args=$((args + 1))
    fi
  done
  scope=${sub:--}

  if [[ $prev == -* ]] && grep -qxF "opt $scope $prev 1" <<<"$grammar"; then
    case $prev in
      --adapter) _nodewright_cli_reply "$cur" "$(_nodewright_cli_adapters "$cmd")" ;;
      --mode) _nodewright_cli_reply "$cur" "TCP_Server TCP_Client UDP_Server UDP_Client" ;;
    esac
  elif [[ $cur == -* ]]; then
    _nodewright_cli_reply "$cur" "$(awk -v s="$scope" '$1 == "opt" && $2 == s { print $3 }' <<<"$grammar")"
  elif [[ -z $sub ]]; then
    _nodewright_cli_reply "$cur" "$(awk '$1 == "sub" { print $2 }' <<<"$grammar")"
  else
    _nodewright_cli_argument "$cur" "$(awk -v s="$sub" -v n=$((args + 1)) \
      '$1 == "arg" && $2 == s && ++k == n { print $3 }' <<<"$grammar")"
  fi
}

# Completes `cur` from a word list.
_nodewright_cli_reply() {
  mapfile -t COMPREPLY < <(compgen -W "$2" -- "$1")
  _nodewright_cli_trim_colon "$1"
}

# bash replaces only the part of the word after its last ':': the replies lose what precedes it.
_nodewright_cli_trim_colon() {
  if [[ $1 == *:* ]]; then COMPREPLY=("${COMPREPLY[@]#"${1%:*}":}"); fi
}

# A subcommand's argument: a module's MAC has no list to come from; anything else (a plan, a
# backup) is a file name.
_nodewright_cli_argument() {
  if [[ -z $2 || $2 == MAC ]]; then return 0; fi
  compopt -o filenames 2>/dev/null || true
  mapfile -t COMPREPLY < <(compgen -f -- "$1")
  _nodewright_cli_trim_colon "$1"
}

complete -F _nodewright_cli nodewright-cli
