# Sourced by the build and test scripts: how each build tree is configured, in one place, so that
# every script that touches a tree configures it the same way and nothing is rebuilt for a
# changed flag. Every tree compiles through ccache (cmake/compile-cache.cmake) and treats
# warnings as errors (NW_WERROR=OFF in the environment switches that off).
#
#   build        the main tree: the packaging flags (prefix /usr, dpkg-buildflags hardening), so
#                the tree `make test` tests is the one CPack packs (scripts/package.sh)
#   build-asan   clang, ASan + UBSan, with the libFuzzer targets (NW_FUZZ)
#   build-tsan   gcc, TSan, with the desktop tool
#   build-win64, build-win32   mingw-w64 cross builds
NW_WERROR=${NW_WERROR:-ON}
BUILD=${BUILD:-build}
ASAN_BUILD=${ASAN_BUILD:-build-asan}
TSAN_BUILD=${TSAN_BUILD:-build-tsan}
WIN64_BUILD=${WIN64_BUILD:-build-win64}
WIN32_BUILD=${WIN32_BUILD:-build-win32}

# Configures a tree (output in <dir>/configure.log, shown when it fails), unless it was
# configured with the same arguments before: then ninja re-runs CMake itself when a
# CMakeLists.txt changed, and phases that share a tree never configure it at the same time.
nw_configure() {  # dir, cmake arguments...
  local dir=$1 args
  shift
  args=(-S . -B "$dir" -G Ninja -DNW_WERROR="$NW_WERROR" "$@")
  [ -n "${NW_CCACHE_DIR:-}" ] && args+=(-DNW_CCACHE_DIR="$NW_CCACHE_DIR")
  if [ -f "$dir/CMakeCache.txt" ] && [ -f "$dir/build.ninja" ] &&
    [ "$(cat "$dir/nw-configure.args" 2>/dev/null)" = "${args[*]}" ]; then
    return 0
  fi
  mkdir -p "$dir"
  rm -f "$dir/nw-configure.args"
  cmake "${args[@]}" >"$dir/configure.log" 2>&1 || { cat "$dir/configure.log" >&2; return 1; }
  echo "${args[*]}" >"$dir/nw-configure.args"
}

# The folder that holds a tree's compiler cache; the clang-tidy results and the fuzz corpus are kept
# beside it, outside the clone, for the next run.
nw_cache_root() {  # dir
  local ccache_dir
  ccache_dir=$(sed -n 's/^NW_CCACHE_DIR:[A-Z]*=//p' "$1/CMakeCache.txt" 2>/dev/null)
  dirname "${ccache_dir:-$HOME/.cache/nodewright/ccache}"
}

nw_buildflags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }

configure_main() {
  nw_configure "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON -DCMAKE_STRIP="$PWD/packaging/debian/strip-program" \
    -DCMAKE_C_FLAGS="$(nw_buildflags CFLAGS) $(nw_buildflags CPPFLAGS)" \
    -DCMAKE_CXX_FLAGS="$(nw_buildflags CXXFLAGS) $(nw_buildflags CPPFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(nw_buildflags LDFLAGS)"
}

configure_sanitizer() {  # address | thread
  case $1 in
    address)
      nw_configure "$ASAN_BUILD" -DCMAKE_BUILD_TYPE= -DCMAKE_C_COMPILER=clang \
        -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_FLAGS="-O1 -g1" -DCMAKE_CXX_FLAGS="-O1 -g1" \
        -DNW_SANITIZE=address -DNW_FUZZ=ON -DNW_BUILD_GUI=OFF ;;
    thread)
      nw_configure "$TSAN_BUILD" -DCMAKE_BUILD_TYPE= -DCMAKE_CXX_FLAGS="-O1 -g1" \
        -DNW_SANITIZE=thread -DNW_BUILD_GUI=ON ;;
    *) echo "unknown sanitizer: $1" >&2; return 2 ;;
  esac
}

configure_windows() {  # x86_64 | i686
  local dir=$WIN64_BUILD
  [ "$1" = i686 ] && dir=$WIN32_BUILD
  nw_configure "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNW_BUILD_GUI=OFF \
    -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-"$1".cmake
}
