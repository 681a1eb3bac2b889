#!/usr/bin/env bash
# `make test` (scripts/check.sh test) and `make check` (scripts/check.sh check) as named phases.
#
#   test   the main build, its ctest suite and the quick gates (layers, help, runpath)
#   check  all of test, then the sanitizer builds and their tests, fuzzing, clang-tidy, the
#          Windows builds and their tests under Wine, the zips, the Debian packages made from the
#          tested main tree and their gate, and every extension phase (below)
#
# Each phase writes build-logs/<phase>.log (NW_LOGS picks the folder) and ends with one line:
# "== phase <name>: passed in N s", or FAILED followed by the end of its log. A phase after a
# failed one it needs is skipped and says so; the others still run, and the run fails if any
# phase failed or was skipped. The last lines are the table of phases with their times
# (also build-logs/phases.txt; scripts/time-phases.sh turns it into the README's table).
#
# Phases that mostly wait (ctest with its namespaces and silent periods, Wine, the package gate)
# run in the background while the next tree compiles; compiles and clang-tidy run one at a time,
# each with JOBS jobs (default: the number of cores).
#
# Extension point: every executable scripts/check-<name>.sh runs as the phase check-<name>, in the
# background once the main tree is built and tested and the packages are checked, beside the
# remaining compiles. It runs from the repository root with BUILD (the main build folder, built
# whole and tested), JOBS, NW_WERROR and NW_NO_BUILD=1 in its environment: it must not build in
# BUILD then (run alone, it builds what it needs), and it fails the run by exiting non-zero. Any other executable scripts/test-*.sh that this file does not run by
# name also runs, as the phase test-<name>.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-test}
case $mode in test | check) ;; *) echo "usage: scripts/check.sh test|check" >&2; exit 2 ;; esac

export JOBS=${JOBS:-$(nproc)}
. scripts/lib/trees.sh
export NW_WERROR BUILD ASAN_BUILD TSAN_BUILD WIN64_BUILD WIN32_BUILD
. scripts/lib/phases.sh
rm -f "$NW_LOGS"/*.log "$NW_LOGS"/*.result

build_main() { configure_main && cmake --build "$BUILD" -j "$JOBS"; }
ctest_in() { (cd "$1" && ctest --output-on-failure -j "$JOBS"); }

# The gates this file runs by name; any other scripts/test-*.sh runs as a phase of its own.
known_gates=" fuzz help layers lint runpath sanitizers windows zips "

phase layers -- scripts/test-layers.sh
phase build-main -- build_main
phase_bg test-main after build-main -- ctest_in "$BUILD"
phase help after build-main -- scripts/test-help.sh
phase runpath after build-main -- scripts/test-runpath.sh

if [ "$mode" = check ]; then
  # Compiles, clang-tidy and fuzzing run niced, so the tests beside them keep their timing.
  phase build-win64 -- nice -n 5 env WINDOWS_ARCHS=x86_64 scripts/test-windows.sh --build-only
  phase_bg wine after build-win64 build-main -- scripts/test-windows.sh --run-only
  phase build-asan -- nice -n 5 env SANITIZERS=address scripts/test-sanitizers.sh --build-only
  phase_bg test-asan after build-asan -- env SANITIZERS=address scripts/test-sanitizers.sh --test-only
  # The packages: CPack over the main tree once its tests passed, then their gate.
  phase_bg package after test-main -- scripts/gate-package.sh
  phase build-tsan -- nice -n 5 env SANITIZERS=thread scripts/test-sanitizers.sh --build-only
  phase_wait test-asan
  phase_bg test-tsan after build-tsan -- env SANITIZERS=thread scripts/test-sanitizers.sh --test-only
  # The extensions mostly wait (SSH, namespaces, a browser): they run beside the last compiles,
  # on the main tree as built and tested, which nothing builds in any more.
  for extension in scripts/check-*.sh; do
    [ -x "$extension" ] || continue
    phase_bg "$(basename "$extension" .sh)" after build-main test-main package -- \
      env NW_NO_BUILD=1 "$extension"
  done
  phase build-win32 -- nice -n 5 env WINDOWS_ARCHS=i686 scripts/test-windows.sh --build-only
  phase_bg zips after build-win64 build-win32 wine -- scripts/test-zips.sh
  phase lint -- nice -n 5 scripts/test-lint.sh
  phase_wait test-tsan
  # CI fuzzes each target for FUZZ_SECONDS (40 s here; `make fuzz` alone: 60 s); the corpus is
  # kept outside the clone, so every run goes on from the inputs the earlier runs found.
  phase fuzz after build-asan -- nice -n 5 env FUZZ_SECONDS="${FUZZ_SECONDS:-40}" scripts/test-fuzz.sh
  phase_wait zips
  for gate in scripts/test-*.sh; do
    name=$(basename "$gate" .sh)
    [ -x "$gate" ] && [[ $known_gates != *" ${name#test-} "* ]] || continue
    phase "$name" after build-main -- "$gate"
  done
fi

phase_report
