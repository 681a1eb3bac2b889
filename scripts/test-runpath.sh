#!/usr/bin/env bash
# No program may look for shared libraries in an empty or relative folder: the loader takes an
# empty RUNPATH or RPATH entry as the current folder (and a relative one as a folder below it),
# so a program started from a folder holding a file named like one of its libraries would load
# that file. Checks every ELF file of the main build tree (BUILD, default build) and everything
# `cmake --install` puts into a scratch prefix; every entry must be an absolute folder.
# The check is first shown to catch both faults on small programs linked for the purpose.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Prints "file: KIND [list]" for a RUNPATH or RPATH that holds an empty or relative entry.
bad_search_path() {
  readelf -d "$1" 2>/dev/null | awk -v file="$1" '
    /\((RUNPATH|RPATH)\)/ {
      list = $0
      sub(/.*\[/, "", list); sub(/\][ \t]*$/, "", list)
      n = split(list, entries, ":")
      for (i = 1; i <= n; i++) {
        if (entries[i] !~ /^\//) { print file ": " ($2) " [" list "]"; break }
      }
    }'
}

is_elf() { [ "$(head -c 4 "$1" 2>/dev/null)" = "$(printf '\177ELF')" ]; }

# Links a small program with `-rpath PATH` (new or old tags) and checks that the check calls it
# `expect` (bad or good).
probe() {
  local name=$1 tags=$2 path=$3 expect=$4 found=good
  echo 'int main(void) { return 0; }' >"$scratch/probe.c"
  cc "$scratch/probe.c" -o "$scratch/$name" "-Wl,--$tags-new-dtags,-rpath,$path"
  [ -n "$(bad_search_path "$scratch/$name")" ] && found=bad
  if [ "$found" != "$expect" ]; then
    echo "runpath: the check calls a program linked with -rpath '$path' $found" >&2
    exit 1
  fi
}

# The check itself: it must flag an empty and a relative entry, and pass absolute ones.
self_test() {
  probe padded enable "/usr/lib::::" bad
  probe relative enable "lib" bad
  probe origin enable '$ORIGIN/../lib' bad
  probe old-empty disable ":/usr/lib" bad
  probe absolute enable "/usr/lib:/opt/lib" good
}

# Prints the faults of every ELF file under a folder; its count goes to $scratch/NAME.count.
check_tree() {
  local dir=$1 name=$2 count=0 file
  while IFS= read -r -d '' file; do
    is_elf "$file" || continue
    count=$((count + 1))
    bad_search_path "$file"
  done < <(find "$dir" -type f \( -perm -u+x -o -name '*.so' -o -name '*.so.*' \) -print0)
  echo "$count" >"$scratch/$name.count"
}

self_test

[ -d "$BUILD" ] || { echo "runpath: no build tree at $BUILD (run scripts/test.sh first)" >&2; exit 1; }
for program in cli/nodewright-cli sim/nodewright-sim; do
  [ -x "$BUILD/$program" ] || { echo "runpath: $BUILD/$program is missing" >&2; exit 1; }
done

cmake --install "$BUILD" --prefix "$scratch/installed" >/dev/null
faults=$(check_tree "$BUILD" built; check_tree "$scratch/installed" installed)
echo "runpath: $(cat "$scratch/built.count") ELF files in $BUILD," \
  "$(cat "$scratch/installed.count") installed"
if [ -n "$faults" ]; then
  echo "runpath: programs that would load libraries from a relative or empty folder:" >&2
  echo "$faults" >&2
  exit 1
fi
echo "runpath: every RUNPATH and RPATH entry is an absolute folder"
