#!/usr/bin/env bash
# Measures `make test` and `make check` as the README reports them, from a fresh clone of this
# repository's HEAD in a scratch folder (root: the namespace, Wine and package tests need it):
#   cold   an empty compiler cache and nothing built
#   warm   make test: the same clone again after a one-line change to a core source file
#          (cache and trees kept); make check: a second CI run, a new clone in another folder
#          with nothing built, the compiler cache kept
# For each run it prints the wall time and the table of phases (build-logs/phases.txt of that
# run, as markdown). The machine should be otherwise idle.
#   scripts/time-phases.sh [test|check]...    (default: test check)
#   scripts/time-phases.sh table FILE         one phases.txt as a markdown table
set -euo pipefail
cd "$(dirname "$0")/.."

table() {  # phases.txt
  awk 'NR == 1 { print "| phase | start s | end s | took s | result |"; print "|---|--:|--:|--:|---|"; next }
       { printf "| %s | %s | %s | %s | %s |\n", $1 ($2 == "clock" ? " clock" : ""), \
           $(NF-3), $(NF-2), $(NF-1), $NF }' "$1" | sed 's/| wall clock | 0 |/| **wall clock** | 0 |/'
}
if [ "${1:-}" = table ]; then
  table "${2:?usage: scripts/time-phases.sh table FILE}"
  exit 0
fi

targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(test check)
scratch=$(mktemp -d /tmp/nw-timing.XXXXXX)
echo "time-phases: clone and cache in $scratch"
export NW_CCACHE_DIR=$scratch/ccache

measure() {  # label, make target, clone
  local start status=0
  start=$(date +%s)
  make -C "$3" "$2" >"$scratch/$1-$2.log" 2>&1 || status=$?
  echo
  echo "### make $2, $1: $(($(date +%s) - start)) s (exit $status; log $scratch/$1-$2.log)"
  echo
  table "$3/build-logs/phases.txt"
}

for target in "${targets[@]}"; do
  rm -rf "$scratch/ccache" "$scratch/clone" "$scratch/second-clone"
  git clone -q . "$scratch/clone"
  measure cold "$target" "$scratch/clone"
  if [ "$target" = test ]; then
    echo "// a one-line change" >>"$scratch/clone/src/protocol/decimal.cpp"
    measure warm "$target" "$scratch/clone"
  else
    git clone -q . "$scratch/second-clone"
    measure warm "$target" "$scratch/second-clone"
  fi
done
