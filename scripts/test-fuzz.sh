#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz in the ASan tree (build-asan: clang, ASan + UBSan,
# every library compiled with -fsanitize=fuzzer-no-link) and runs each for a bounded time,
# starting from the seeds in tests/fuzz/corpus/<target> and the inputs earlier runs kept in
# NW_FUZZ_CORPUS/<target> (default: fuzz-corpus beside the compiler cache, outside the clone, so
# each CI run goes on from where the last one stopped). A crash, leak, timeout or sanitizer report fails the run; the
# log names the reproducer (build-asan/fuzz/artifacts/<target>-...). Replay one with:
#   build-asan/tests/fuzz/<target> build-asan/fuzz/artifacts/<file>
# FUZZ_SECONDS (default 60) per target, FUZZ_PARALLEL targets at once (default: cores),
# FUZZ_TARGETS to pick some.
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc)}
FUZZ_SECONDS=${FUZZ_SECONDS:-60}
FUZZ_PARALLEL=${FUZZ_PARALLEL:-$JOBS}
FUZZ_TARGETS=${FUZZ_TARGETS:-"fuzz_datagram fuzz_settings fuzz_mac_text fuzz_cli_arguments fuzz_web_bodies"}
. scripts/lib/trees.sh
programs=$ASAN_BUILD/tests/fuzz
out=$ASAN_BUILD/fuzz

declare -A MAX_LEN=([fuzz_datagram]=600 [fuzz_settings]=8192 [fuzz_mac_text]=64
                    [fuzz_cli_arguments]=64 [fuzz_web_bodies]=4096)

configure_sanitizer address
# shellcheck disable=SC2086
cmake --build "$ASAN_BUILD" -j "$JOBS" --target $FUZZ_TARGETS
corpus=${NW_FUZZ_CORPUS:-$(nw_cache_root "$ASAN_BUILD")/fuzz-corpus}
mkdir -p "$out/artifacts" "$out/logs"

export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# Runs one target; its exit code lands in logs/<target>.rc.
fuzz() {
  local target=$1 rc=0
  mkdir -p "$corpus/$target"
  "$programs/$target" -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 \
    -max_len="${MAX_LEN[$target]:-4096}" -print_final_stats=1 \
    -artifact_prefix="$out/artifacts/$target-" \
    "$corpus/$target" "tests/fuzz/corpus/$target" >"$out/logs/$target.log" 2>&1 || rc=$?
  echo "$rc" >"$out/logs/$target.rc"
}

for target in $FUZZ_TARGETS; do
  rm -f "$out/logs/$target.rc"
  while [ "$(jobs -rp | wc -l)" -ge "$FUZZ_PARALLEL" ]; do wait -n || true; done
  echo "== fuzzing $target for ${FUZZ_SECONDS} s"
  fuzz "$target" &
done
wait

failed=0
for target in $FUZZ_TARGETS; do
  log="$out/logs/$target.log"
  if [ "$(cat "$out/logs/$target.rc" 2>/dev/null)" = 0 ]; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    echo "fuzz $target: ${runs:-?} executions, no findings"
  else
    failed=1
    echo "fuzz $target: FAILED (log $log)"
    tail -n 60 "$log"
    grep -E "Test unit written to|artifact_prefix" "$log" || true
  fi
done
exit "$failed"
