#!/usr/bin/env bash
# Builds the core, command-line tool, simulator and their tests with AddressSanitizer +
# UndefinedBehaviorSanitizer (build-asan, clang; the same tree builds the fuzz targets) and with
# ThreadSanitizer (build-tsan, which also builds the desktop tool and runs its offscreen window
# tests when Qt 6 is present), and runs their tests. Any sanitizer report fails the run. Build
# directories are reused between runs.
# SANITIZERS="address thread" picks the builds; JOBS sets the parallelism; --build-only and
# --test-only do half the work (make check overlaps one tree's tests with the next compile).
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc)}
SANITIZERS=${SANITIZERS:-"address thread"}
mode=${1:-}
. scripts/lib/trees.sh

# A report stops the program with a failing exit code; a test that reports cannot pass.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1:exitcode=23"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="exitcode=23"
# die_after_fork=0: a window test starts the simulator with fork() while Qt's threads run.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:exitcode=66:die_after_fork=0:suppressions=$(pwd)/tests/sanitizers/tsan_qt.supp"

run() {
  local kind=$1 dir=$2
  local start=$SECONDS
  if [ "$mode" != --test-only ]; then
    echo "== sanitizer build: $kind ($dir)"
    configure_sanitizer "$kind"
    # What the tests run: the tools and the tests (the fuzz targets among them in the ASan tree),
    # the benchmark's unit-tested parts among them (the benchmarks themselves are not needed here).
    local targets=(cli/all sim/all tests/all nw_bench_parts_test)
    [ -d "$dir/src/ui" ] && targets+=(src/ui/all)
    cmake --build "$dir" -j "$JOBS" --target "${targets[@]}"
  fi
  if [ "$mode" != --build-only ]; then
    (cd "$dir" && ctest --output-on-failure -j "$JOBS")
  fi
  echo "== sanitizer $kind: $((SECONDS - start)) s"
}

for kind in $SANITIZERS; do
  case $kind in
    address) run address "$ASAN_BUILD" ;;
    thread) run thread "$TSAN_BUILD" ;;
    *) echo "unknown sanitizer: $kind" >&2; exit 2 ;;
  esac
done
