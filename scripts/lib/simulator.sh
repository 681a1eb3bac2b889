# Sourced by the demo and screenshot scripts: three simulated modules on the loopback adapter,
# with addresses in its subnet (127.0.0.101-103) so that no row is flagged as outside it.
# start_simulator SIM TAG starts them, waits for the simulator's first line (never sleeps) and
# sets $port to the modules' port it picked; the simulator stops when the calling script exits.

sim_pid=""
stop_simulator() {
  if [ -n "$sim_pid" ]; then
    kill -TERM "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
}

start_simulator() {  # simulator program, tag for messages
  trap stop_simulator EXIT
  trap 'exit 130' INT TERM
  exec {sim_out}< <(exec "$1" --modules 3 --first-ip 127.0.0.101 --interface lo --port 0)
  sim_pid=$!
  local line=""
  read -r -t 10 line <&"$sim_out" || true
  case "$line" in
    "OK port="*) port=${line#OK port=}; port=${port%% *} ;;
    *) echo "$2: the simulator did not start: ${line:-no answer}" >&2; exit 1 ;;
  esac
}
