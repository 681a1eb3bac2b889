#!/usr/bin/env bash
# clang-tidy with the checks listed in .clang-tidy over the sources of src/, cli/, sim/ and web/, using
# the main tree's compile_commands.json (configured as scripts/lib/trees.sh says; nothing needs
# building). Any finding fails. LINT_UI=1 adds src/ui (Qt's generated moc files make it slow, so
# it is optional; it builds the desktop tool's generated sources first). LINT_ONLY=<path> lints
# one source file. Clean results are cached per preprocessed file (NW_TIDY_CACHE, default beside
# the compiler cache), so a second run lints only what changed.
#
# The gate first shows that it catches a finding: in a scratch copy of the working tree, a
# NULL written as 0 is planted in one source and `make lint` there must exit non-zero naming
# modernize-use-nullptr. NW_LINT_SELF_TEST=0 leaves that out (the scratch run itself sets it).
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc)}
. scripts/lib/trees.sh
[ -n "${LINT_BUILD:-}" ] && BUILD=$LINT_BUILD

self_test() {
  local scratch planted=src/protocol/decimal.cpp
  scratch=$(mktemp -d /tmp/nw-lint.XXXXXX)
  trap 'rm -rf "$scratch"' RETURN
  git ls-files -z --cached --others --exclude-standard |
    xargs -0 cp --parents --no-dereference -t "$scratch" 2>/dev/null || true
  [ -f "$scratch/$planted" ] || { echo "lint: the scratch copy lacks $planted" >&2; return 1; }
  printf '\nint *nw_planted_finding() { return 0; }\n' >>"$scratch/$planted"
  if (cd "$scratch" && NW_LINT_SELF_TEST=0 LINT_ONLY=$planted make --no-print-directory lint) \
    >"$scratch/lint.log" 2>&1; then
    cat "$scratch/lint.log" >&2
    echo "lint: FAILED: make lint passed a planted finding" >&2
    return 1
  fi
  grep -q 'modernize-use-nullptr' "$scratch/lint.log" || {
    cat "$scratch/lint.log" >&2
    echo "lint: FAILED: make lint failed without naming the planted finding" >&2
    return 1
  }
  echo "lint: make lint fails on a finding planted in a scratch copy ($planted)"
}
[ "${NW_LINT_SELF_TEST:-1}" = 0 ] || self_test

configure_main
if [ "${LINT_UI:-0}" = 1 ]; then
  # Generated sources (Qt's moc and uic output) must exist before their users are parsed.
  cmake --build "$BUILD" -j "$JOBS" --target nodewright_ui_autogen >/dev/null
fi

dirs='src/(protocol|host|operations|report|text|dialog)|cli|sim|web'
[ "${LINT_UI:-0}" = 1 ] && dirs="$dirs|src/ui"
root=$(pwd)
mapfile -t files < <(python3 - "$BUILD/compile_commands.json" "$root" "$dirs" <<'PY'
import json, re, sys
entries = json.load(open(sys.argv[1]))
pattern = re.compile(re.escape(sys.argv[2]) + "/(" + sys.argv[3] + ")/")
print("\n".join(sorted({e["file"] for e in entries if pattern.match(e["file"])})))
PY
)
if [ -n "${LINT_ONLY:-}" ]; then
  mapfile -t files < <(printf '%s\n' "${files[@]}" | grep -xF "$root/$LINT_ONLY" || true)
fi
[ ${#files[@]} -gt 0 ] || { echo "lint: no sources found in $BUILD/compile_commands.json" >&2; exit 1; }

echo "== clang-tidy over ${#files[@]} files"
start=$SECONDS
# Files whose preprocessed source, command and checks are unchanged since a clean run are not
# linted again (the cache sits beside the compiler cache, outside the clone).
tidy_cache=${NW_TIDY_CACHE:-$(nw_cache_root "$BUILD")/clang-tidy}
if ! python3 scripts/lib/tidy_cache.py --build "$BUILD" --cache "$tidy_cache" --jobs "$JOBS" \
  --log "$BUILD/clang-tidy.log" "${files[@]}"; then
  grep -E "(warning|error):" "$BUILD/clang-tidy.log" | sort -u
  echo "lint: findings above (full output: $BUILD/clang-tidy.log)"
  exit 1
fi
echo "== clang-tidy: clean in $((SECONDS - start)) s"
