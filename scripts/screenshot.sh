#!/usr/bin/env bash
# Pictures of the desktop tool in English and in Chinese, after a search against three simulated
# modules on the loopback adapter, rendered under a virtual X server.
# Usage: scripts/screenshot.sh [builddir] [outdir]   (defaults: build, <builddir>/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
out=${2:-$build/screenshots}
sim="$build/sim/nodewright-sim"
ui="$build/src/ui/nodewright"
for program in "$sim" "$ui"; do
  [ -x "$program" ] || { echo "screenshot: $program is missing; build first" >&2; exit 1; }
done
command -v xvfb-run >/dev/null || { echo "screenshot: xvfb-run is missing (package xvfb)" >&2; exit 1; }
mkdir -p "$out"

. "$(dirname "$0")/lib/simulator.sh"
start_simulator "$sim" screenshot

shoot() {  # language tag, locale
  local file="$out/nodewright-$1.png"
  LANG=$2 LC_ALL=$2 LC_MESSAGES=$2 xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$ui" --adapter lo --device-port "$port" --search --screenshot "$file"
  [ -s "$file" ] || { echo "screenshot: $file was not written" >&2; exit 1; }
  echo "screenshot: $file"
}
shoot en C.UTF-8
shoot zh zh_CN.UTF-8
