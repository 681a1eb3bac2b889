# Sourced by scripts/check.sh: runs named phases, each with its output in $NW_LOGS/<phase>.log.
#   phase NAME [after PHASE...] -- COMMAND...      runs it now, in the foreground
#   phase_bg NAME [after PHASE...] -- COMMAND...   starts it in the background
#   phase_wait NAME...                              waits for background phases
#   phase_report                                    prints the table; exit status 1 if any failed
# A phase whose "after" phases failed or were skipped is skipped, and says why. Each phase's end
# prints one line with its name, its result and its time; a failure prints the end of its log.
NW_LOGS=${NW_LOGS:-build-logs}
mkdir -p "$NW_LOGS"
declare -A phase_pid=() phase_state=()
phase_order=()
phase_epoch=$(date +%s.%N)

# Splits "NAME [after A B...] -- COMMAND..." into phase_name, phase_deps, phase_cmd.
phase_parse() {
  phase_name=$1
  shift
  phase_deps=()
  if [ "${1:-}" = after ]; then
    shift
    while [ "$1" != -- ]; do phase_deps+=("$1"); shift; done
  fi
  [ "${1:-}" = -- ] || { echo "phase $phase_name: expected -- before the command" >&2; exit 2; }
  shift
  phase_cmd=("$@")
}

phase_launch() {
  local name=$1 dep
  shift
  phase_order+=("$name")
  for dep in "${phase_deps[@]}"; do
    [ -n "${phase_pid[$dep]:-}" ] && phase_wait "$dep"
    if [ "${phase_state[$dep]:-}" != passed ]; then
      phase_state[$name]=skipped
      echo "skipped: $dep ${phase_state[$dep]:-did not run}" >"$NW_LOGS/$name.log"
      printf '0 0 %s\n' "$(date +%s.%N)" >"$NW_LOGS/$name.result"
      echo "== phase $name: SKIPPED ($dep ${phase_state[$dep]:-did not run})"
      return 1
    fi
  done
  echo "== phase $name: started"
  (
    start=$(date +%s.%N)
    rc=0
    "$@" </dev/null >"$NW_LOGS/$name.log" 2>&1 || rc=$?
    printf '%s %s %s\n' "$rc" "$start" "$(date +%s.%N)" >"$NW_LOGS/$name.result"
  ) &
  phase_pid[$name]=$!
}

phase() {
  phase_parse "$@"
  phase_launch "$phase_name" "${phase_cmd[@]}" && phase_wait "$phase_name"
  return 0
}

phase_bg() {
  phase_parse "$@"
  phase_launch "$phase_name" "${phase_cmd[@]}" || true
}

phase_wait() {
  local name rc start end
  for name in "$@"; do
    [ -n "${phase_pid[$name]:-}" ] || continue
    wait "${phase_pid[$name]}" || true
    unset "phase_pid[$name]"
    read -r rc start end <"$NW_LOGS/$name.result"
    local took
    took=$(printf '%.0f' "$(echo "$end - $start" | bc)")
    if [ "$rc" = 0 ]; then
      phase_state[$name]=passed
      echo "== phase $name: passed in $took s"
    else
      phase_state[$name]=failed
      echo "== phase $name: FAILED (exit $rc) in $took s; the end of $NW_LOGS/$name.log:"
      tail -n "${NW_LOG_LINES:-60}" "$NW_LOGS/$name.log" | sed "s/^/   $name| /"
      echo "== phase $name: FAILED (full log $NW_LOGS/$name.log)"
    fi
  done
}

# The table of phases: start and end in seconds from the first phase, and the result. Also
# written to $NW_LOGS/phases.txt.
phase_report() {
  local name rc start end failed=0 total
  phase_wait "${!phase_pid[@]}"
  for name in "${phase_order[@]}"; do [ "${phase_state[$name]}" = passed ] || failed=1; done
  total=$(printf '%.0f' "$(echo "$(date +%s.%N) - $phase_epoch" | bc)")
  {
    printf '%-18s %7s %7s %7s  %s\n' phase start_s end_s took_s result
    for name in "${phase_order[@]}"; do
      read -r rc start end <"$NW_LOGS/$name.result"
      if [ "${phase_state[$name]}" = skipped ]; then
        printf '%-18s %7s %7s %7s  %s\n' "$name" - - - skipped
      else
        printf '%-18s %7.0f %7.0f %7.0f  %s\n' "$name" "$(echo "$start - $phase_epoch" | bc)" \
          "$(echo "$end - $phase_epoch" | bc)" "$(echo "$end - $start" | bc)" "${phase_state[$name]}"
      fi
    done
    printf '%-18s %7s %7s %7s  %s\n' "wall clock" 0 "$total" "$total" \
      "$([ "$failed" = 0 ] && echo passed || echo FAILED)"
  } | tee "$NW_LOGS/phases.txt"
  return "$failed"
}
