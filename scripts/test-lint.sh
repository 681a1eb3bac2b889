#!/usr/bin/env bash
# clang-tidy with the checks listed in .clang-tidy over the sources of src/, cli/ and sim/, using
# the main build's compile_commands.json (LINT_BUILD, default build). Any finding fails.
# LINT_UI=1 adds src/ui (Qt's headers and generated moc files make it slow, so it is optional).
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc)}
BUILD=${LINT_BUILD:-build}

if [ ! -f "$BUILD/compile_commands.json" ]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
# Generated sources (Qt's moc and uic output) must exist before their users are parsed.
cmake --build "$BUILD" -j "$JOBS" >/dev/null

dirs='src/(protocol|host|operations|dialog)|cli|sim'
[ "${LINT_UI:-0}" = 1 ] && dirs="$dirs|src/ui"
root=$(pwd)
mapfile -t files < <(python3 - "$BUILD/compile_commands.json" "$root" "$dirs" <<'PY'
import json, re, sys
entries = json.load(open(sys.argv[1]))
pattern = re.compile(re.escape(sys.argv[2]) + "/(" + sys.argv[3] + ")/")
print("\n".join(sorted({e["file"] for e in entries if pattern.match(e["file"])})))
PY
)
[ ${#files[@]} -gt 0 ] || { echo "lint: no sources found in $BUILD/compile_commands.json" >&2; exit 1; }

echo "== clang-tidy over ${#files[@]} files"
start=$SECONDS
status=0
printf '%s\n' "${files[@]}" |
  xargs -P "$JOBS" -n 4 clang-tidy -p "$BUILD" --quiet >"$BUILD/clang-tidy.log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  grep -E "(warning|error):" "$BUILD/clang-tidy.log" | sort -u
  echo "lint: findings above (full output: $BUILD/clang-tidy.log)"
  exit 1
fi
echo "== clang-tidy: clean in $((SECONDS - start)) s"
