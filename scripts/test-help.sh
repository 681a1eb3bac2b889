#!/usr/bin/env bash
# The programs describe themselves the same way everywhere: --version prints the build's version,
# the manual pages name every subcommand, argument and option their help lists, and the bash
# completion offers them. The completion is also run against a stand-in program
# (tests/package/fake-cli.sh) whose help has subcommands and options the CLI has yet to gain.
# Uses the main build (scripts/test.sh builds it first).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
cli=$BUILD/cli/nodewright-cli
sim=$BUILD/sim/nodewright-sim
gui=$BUILD/src/ui/nodewright
fake=tests/package/fake-cli.sh

failures=0
fail() { echo "test-help: FAILED: $*" >&2; failures=$((failures + 1)); }

for f in "$cli" "$sim" "$BUILD/man/nodewright-cli.1" "$BUILD/man/nodewright-sim.1"; do
  [ -e "$f" ] || { echo "test-help: $f missing: build first (help2man makes the pages)" >&2; exit 1; }
done
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")

# --version
expect_version() {  # program name, command...
  local name=$1 out
  shift
  out=$("$@" --version 2>/dev/null) || fail "$name --version exited $?"
  [ "$out" = "$name $version" ] || fail "$name --version printed \"$out\", not \"$name $version\""
}
expect_version nodewright-cli "$cli"
expect_version nodewright-sim "$sim"
[ -x "$gui" ] && expect_version nodewright env QT_QPA_PLATFORM=offscreen "$gui"

# Manual pages: every subcommand, option and subcommand argument of the help is in the page.
render() { MANWIDTH=250 man --nh --nj --warnings -l "$1" 2>"$BUILD/man/warnings.txt"; }
block() {  # the lines of subsection $2 of the rendered page $1
  awk -v h="   $2" '$0 == h { on = 1; next } on && /^ {0,3}[^ ]/ { on = 0 } on' <<<"$1"
}
source completion/nodewright-cli.bash
check_page() {  # program, manual page, help option
  local program=$1 page kind a b
  page=$(render "$2")
  [ -s "$BUILD/man/warnings.txt" ] && fail "$2: groff warnings: $(cat "$BUILD/man/warnings.txt")"
  grep -q "$version" <<<"$page" || fail "$2 does not name version $version"
  while read -r kind a b _; do
    case $kind in
      sub) grep -qE "^ +$a( |$)" <<<"$page" || fail "$2 lacks subcommand $a" ;;
      opt) grep -qE "(^|[ ,])$b( |,|$)" <<<"$page" || fail "$2 lacks option $b" ;;
      arg) grep -qE "^ +$b( |$)" <<<"$(block "$page" "Arguments of $a:")" ||
        fail "$2 lacks argument $b under \"Arguments of $a:\"" ;;
    esac
  done < <("$program" "$3" | _nodewright_cli_parse_help)
}
check_page "$cli" "$BUILD/man/nodewright-cli.1" --help-all
check_page "$sim" "$BUILD/man/nodewright-sim.1" --help
[ -x "$gui" ] && [ -e "$BUILD/man/nodewright.1" ] && {
  grep -q -- "--device-port" <<<"$(render "$BUILD/man/nodewright.1")" ||
    fail "nodewright.1 lacks the window's --device-port"
}

# bash completion. Each case: program | the words bash hands over (split at spaces, ':' and '=';
# the last one is under the cursor) | the replies expected, in order.
cases=(
  "$cli|se|search set"
  "$cli|sea|search"
  "$cli||adapters search get set reset apply backup"
  "$cli|search --|--csv --match"
  "$cli|--|--help --adapter --local-port --device-port --code-page --json --verbose --help-all --version"
  "$cli|--adapter lo|lo"
  "$cli|--adapter = lo|lo"
  "$cli|--device-port 5000 g|get"
  "$cli|--json set 02 : 00 : 00 : 00 : 00 : 01 --target-|--target-ip --target-port"
  "$cli|set 02 : 00 : 00 : 00 : 00 : 01 --mode U|UDP_Server UDP_Client"
  "$cli|set 02 : 00 : 00 : 00 : 00 : 01 --mode = TCP_S|TCP_Server"
  "$cli|get 02 : 00 : 00 : 00 : 00 : 01 --|"
  "$cli|set |"
  "$fake|a|adapters apply"
  "$fake|search --|--csv --match"
  "$fake|search --match x --c|--csv"
  "$fake|--adapter |lo veth0.5 br-lan"
  "$fake|--adapter v|veth0.5"
  "$fake|--local-port 1 backup tests/package/future-h|tests/package/future-help-all.txt"
  "$fake|apply plan.json |"
)
for case in "${cases[@]}"; do
  IFS='|' read -r program line expected <<<"$case"
  read -ra COMP_WORDS <<<"$program $line"
  [[ -z $line || $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _nodewright_cli
  got="${COMPREPLY[*]}"
  [ "$got" = "$expected" ] || fail "completing \"$(basename "$program") $line\": \"$got\", expected \"$expected\""
done
echo "test-help: ${#cases[@]} completion cases, 2 manual pages, --version"

[ "$failures" -eq 0 ] || exit 1
echo "test-help: all passed"
