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

sim_pid=""
stop_sim() {
  if [ -n "$sim_pid" ]; then
    kill -TERM "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
}
trap stop_sim EXIT
trap 'exit 130' INT TERM

# The simulator names its free port on its first line: wait for that line, never sleep.
exec {sim_out}< <(exec "$sim" --modules 3 --interface lo --port 0)
sim_pid=$!
line=""
read -r -t 10 line <&"$sim_out" || true
case "$line" in
  "OK port="*) port=${line#OK port=}; port=${port%% *} ;;
  *) echo "screenshot: the simulator did not start: ${line:-no answer}" >&2; exit 1 ;;
esac

shoot() {  # language tag, locale
  local file="$out/nodewright-$1.png"
  LANG=$2 LC_ALL=$2 LC_MESSAGES=$2 xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$ui" --adapter lo --device-port "$port" --search --screenshot "$file"
  [ -s "$file" ] || { echo "screenshot: $file was not written" >&2; exit 1; }
  echo "screenshot: $file"
}
shoot en C.UTF-8
shoot zh zh_CN.UTF-8
