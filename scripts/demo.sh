#!/usr/bin/env bash
# make demo: three simulated modules on the loopback adapter, then the desktop tool when a display
# is available, otherwise a search with the command-line tool.
# Usage: scripts/demo.sh <builddir>
set -euo pipefail

build=${1:?usage: scripts/demo.sh <builddir>}
sim="$build/sim/nodewright-sim"
cli="$build/cli/nodewright-cli"
ui="$build/src/ui/nodewright"

[ -x "$sim" ] || { echo "demo: $sim is missing; build first" >&2; exit 1; }

. "$(dirname "$0")/lib/simulator.sh"
start_simulator "$sim" demo
echo "demo: three simulated modules on lo (127.0.0.101-103), modules' port $port"

if { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; } && [ -x "$ui" ]; then
  # The desktop tool against the simulator: --adapter and --device-port preset the adapter list and
  # the modules' port box (demo conveniences; the tool itself needs no options).
  "$ui" --adapter lo --device-port "$port"
else
  echo "demo: no display (or no desktop tool built): searching with the command-line tool"
  "$cli" --adapter lo --device-port "$port" search
fi
