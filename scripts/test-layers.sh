#!/usr/bin/env bash
# The layers stay apart, as the compiler and the linker see them:
#   protocol <- host <- operations <- report, text <- (dialog <- windows | cli | web)
# (the simulator is protocol only). scripts/lib/layers.py holds that one table and checks every
# #include of src/, cli/, sim/ and bench/ (resolved by the compiler with each file's own flags)
# and the libraries each target links (CMake's file API) against it, in a Linux build and, where
# mingw is installed, a Windows one. Beside it: no control identifier, text or window type below
# the text layer; the platform's socket headers only inside the socket wrapper; no window in the
# command line.
# The gate first shows on a broken copy of the tree that it catches each fault it guards.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

configure() {  # source, build folder, cmake options...
  local source=$1 build=$2
  shift 2
  mkdir -p "$build/.cmake/api/v1/query"
  touch "$build/.cmake/api/v1/query/codemodel-v2"
  cmake -S "$source" -B "$build" -G Ninja -DNW_BUILD_TESTS=OFF "$@" >"$build.log" 2>&1 || {
    cat "$build.log" >&2
    echo "layers: cannot configure $source" >&2
    exit 1
  }
}

# Lines of the files under a tree's folders that match: "file:line:text".
matches() {  # tree, extended regex, folders...
  local tree=$1 pattern=$2
  shift 2
  (cd "$tree" && grep -rnIE --include='*.h' --include='*.cpp' "$pattern" "$@" 2>/dev/null) || true
}

# The checks that read words, not includes. Prints one line per fault.
word_checks() {  # tree
  local tree=$1 hits
  hits=$(matches "$tree" '\bID[CDM]_|\bTextId\b|\bDialogView\b|MainWindow|ReportStatus' \
    src/protocol src/host src/operations src/report)
  [ -z "$hits" ] || printf 'layers: controls, texts or windows below the text layer: %s\n' "$hits"
  hits=$(matches "$tree" '#include <(winsock2|ws2tcpip|sys/socket|arpa/inet|netinet/in)\.h>|protocol/platform\.h' \
    src cli sim | grep -vE '^(src/protocol/platform\.h|src/host/adapters_linux\.cpp|src/host/adapters_windows\.h):' || true)
  [ -z "$hits" ] || printf 'layers: socket headers outside the socket wrapper: %s\n' "$hits"
  hits=$(matches "$tree" 'DialogView|MainWindow|ControlText|PostToUiThread' cli)
  [ -z "$hits" ] || printf 'layers: a window in the command line: %s\n' "$hits"
  return 0
}

# Every fault of a tree: the word checks, then the table against a Linux build and, with mingw
# and unless told "linux", a Windows build of it.
check_tree() {  # tree, name, linux|both, cmake options for the Linux build...
  local tree=$1 name=$2 builds=$3 status=0
  shift 3
  word_checks "$tree" >"$scratch/$name.words"
  cat "$scratch/$name.words" >&2
  [ -s "$scratch/$name.words" ] && status=1
  configure "$tree" "$scratch/$name-linux" "$@"
  python3 "$root/scripts/lib/layers.py" "$tree" "$scratch/$name-linux" || status=1
  if [ "$builds" = both ] && command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
    configure "$tree" "$scratch/$name-windows" -DNW_BUILD_GUI=OFF \
      -DCMAKE_TOOLCHAIN_FILE="$tree/cmake/toolchain-mingw-x86_64.cmake"
    python3 "$root/scripts/lib/layers.py" "$tree" "$scratch/$name-windows" || status=1
  fi
  return "$status"
}

# A copy of the tree as it stands (tracked and new files, nothing ignored).
copy_tree() {  # destination
  mkdir -p "$1"
  git ls-files -z -co --exclude-standard | while IFS= read -r -d '' f; do
    [ -e "$f" ] && printf '%s\0' "$f"
  done | tar -cf - --null -T - | tar -xf - -C "$1"
}

# The gate must catch each of these, planted in a copy.
self_test() {
  local broken=$scratch/broken
  copy_tree "$broken"
  echo '#include "dialog/parameter_form.h"' >>"$broken/src/operations/outcome.cpp"
  echo 'static_assert(IDC_MODULE_NAME > 0);' >>"$broken/src/host/settings.cpp"
  echo '#include "text/text_catalogue.h"' >>"$broken/src/host/settings.h"
  echo 'target_link_libraries(nw_sim PUBLIC nw_dialog)' >>"$broken/sim/CMakeLists.txt"
  if check_tree "$broken" broken linux -DNW_BUILD_GUI=OFF 2>"$scratch/broken.out" >/dev/null; then
    echo "layers: the check passes a tree with faults planted in it" >&2
    exit 1
  fi
  local expected
  for expected in \
    'src/operations/outcome.cpp (operations) includes dialog/parameter_form.h' \
    'below the text layer: src/host/settings.cpp:' \
    'src/host/settings.h (host) includes text/text_catalogue.h' \
    'target nodewright-sim (sim) links nw_dialog (dialog)'; do
    if ! grep -qF "$expected" "$scratch/broken.out"; then
      cat "$scratch/broken.out" >&2
      echo "layers: the check misses a planted fault: $expected" >&2
      exit 1
    fi
  done
  echo "layers: the check catches the four faults planted in a copy"
}

self_test
if ! check_tree "$root" tree both; then
  echo "layers: FAILED" >&2
  exit 1
fi
echo "layers: clean"
