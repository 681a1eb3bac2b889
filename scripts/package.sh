#!/usr/bin/env bash
# `make package`: the Debian packages nodewright-cli_<version>_<arch>.deb and
# nodewright_<version>_<arch>.deb in dist/. Built in a directory of their own (build-package)
# the way Debian builds packages: install prefix /usr, the hardening flags of dpkg-buildflags,
# no tests; CPack strips the programs and asks dpkg-shlibdeps for the library dependencies.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${PACKAGE_BUILD:-build-package}
JOBS=${JOBS:-2}
DIST=${DIST:-dist}

mkdir -p "$BUILD"
flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DNW_BUILD_TESTS=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
  -DCMAKE_STRIP="$PWD/packaging/debian/strip-program" \
  -DCMAKE_C_FLAGS="$(flags CFLAGS) $(flags CPPFLAGS)" \
  -DCMAKE_CXX_FLAGS="$(flags CXXFLAGS) $(flags CPPFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" >"$BUILD/configure.log" 2>&1 ||
  { cat "$BUILD/configure.log" >&2; exit 1; }
cmake --build "$BUILD" -j "$JOBS" --target nw-installed

rm -rf "$BUILD/cpack"
(cd "$BUILD" && cpack -G DEB -B cpack >cpack.log 2>&1) || { cat "$BUILD/cpack.log" >&2; exit 1; }
mkdir -p "$DIST"
for deb in "$BUILD"/cpack/*.deb; do
  cp "$deb" "$DIST/"
  echo "package: $DIST/$(basename "$deb") ($(du -k "$deb" | cut -f1) KiB)"
done
