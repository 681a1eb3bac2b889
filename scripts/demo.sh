#!/usr/bin/env bash
# make demo: three simulated modules on the loopback adapter, the web page on 127.0.0.1 (its
# log-in link printed), then the desktop tool when a display is available, otherwise a search with
# the command-line tool; without a display the page keeps running until Ctrl-C.
# Usage: scripts/demo.sh <builddir>
set -euo pipefail

build=${1:?usage: scripts/demo.sh <builddir>}
sim="$build/sim/nodewright-sim"
cli="$build/cli/nodewright-cli"
ui="$build/src/ui/nodewright"
web="$build/web/nodewright-web"

[ -x "$sim" ] || { echo "demo: $sim is missing; build first" >&2; exit 1; }

. "$(dirname "$0")/lib/simulator.sh"
start_simulator "$sim" demo
echo "demo: three simulated modules on lo (127.0.0.101-103), modules' port $port"

web_pid=""
if [ -x "$web" ]; then
  web_state=$(mktemp -d /tmp/nodewright-web-demo.XXXXXX)
  exec {web_out}< <(exec "$web" --adapter lo --device-port "$port" --local-port 60010 \
    --listen 127.0.0.1:0 --state-dir "$web_state" 2>"$web_state/server.log")
  web_pid=$!
  stop_web() { kill -TERM "$web_pid" 2>/dev/null || true; wait "$web_pid" 2>/dev/null || true; rm -rf "$web_state"; stop_simulator; }
  trap stop_web EXIT
  read -r -t 10 first <&"$web_out" || true
  read -r -t 2 login <&"$web_out" || true
  case "$first" in
    "OK url="*) echo "demo: the web page: ${login:-${first#OK url=}}" ;;
    *) echo "demo: the web page did not start: ${first:-no answer}" >&2 ;;
  esac
fi

if { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; } && [ -x "$ui" ]; then
  # The desktop tool against the simulator: --adapter and --device-port preset the adapter list and
  # the modules' port box (demo conveniences; the tool itself needs no options).
  "$ui" --adapter lo --device-port "$port"
else
  echo "demo: no display (or no desktop tool built): searching with the command-line tool"
  "$cli" --adapter lo --device-port "$port" search
  if [ -n "$web_pid" ]; then
    echo "demo: the web page keeps running; Ctrl-C stops it"
    wait "$web_pid" || true
  fi
fi
