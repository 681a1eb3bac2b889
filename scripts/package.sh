#!/usr/bin/env bash
# The Debian packages nodewright-cli_<version>_<arch>.deb and nodewright_<version>_<arch>.deb in
# dist/, made by CPack from the main tree (BUILD, default build). That tree is configured once,
# the way Debian builds packages (install prefix /usr, the hardening flags of dpkg-buildflags;
# scripts/lib/trees.sh), and it is the tree `make test` builds and tests: `make check` packs the
# programs its tests ran, rather than building them again. CPack strips the programs and asks
# dpkg-shlibdeps for the library dependencies.
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc)}
DIST=${DIST:-dist}
. scripts/lib/trees.sh

configure_main
cmake --build "$BUILD" -j "$JOBS" --target nw-installed

rm -rf "$BUILD/cpack"
(cd "$BUILD" && cpack -G DEB -B cpack >cpack.log 2>&1) || { cat "$BUILD/cpack.log" >&2; exit 1; }
mkdir -p "$DIST"
for deb in "$BUILD"/cpack/*.deb; do
  cp "$deb" "$DIST/"
  echo "package: $DIST/$(basename "$deb") ($(du -k "$deb" | cut -f1) KiB)"
done
