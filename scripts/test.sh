#!/usr/bin/env bash
# Everything `make test` runs: the main build's tests, then each further gate that is present.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
JOBS=${JOBS:-$(nproc)}

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD" -j "$JOBS"
(cd "$BUILD" && ctest --output-on-failure -j "$JOBS")

for gate in scripts/test-*.sh; do
  [ -x "$gate" ] || continue
  echo "== $gate"
  "$gate"
done
