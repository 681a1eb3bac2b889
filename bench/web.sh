#!/usr/bin/env bash
# The page under a large search: nodewright-sim with N modules (default 10,000) and nodewright-web
# in a network namespace of their own, chromium (headless, playwright-core) on the page. Prints
# rows shown, the page's longest task, the time from the last row event to the last row on
# screen, and the server's CPU per answer next to the command-line tool's in the same run.
# Needs root (ip netns).   bench/web.sh [BUILD_DIR]   Environment: MODULES=10000
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-${BUILD:-build}}
modules=${MODULES:-10000}
[ "$(id -u)" = 0 ] || { echo "web.sh: needs root for its network namespace" >&2; exit 1; }
web=$PWD/$build/web/nodewright-web sim=$PWD/$build/sim/nodewright-sim cli=$PWD/$build/cli/nodewright-cli
for p in "$web" "$sim" "$cli"; do [ -x "$p" ] || { echo "web.sh: $p is missing: build first" >&2; exit 1; }; done
(cd tests/web/browser && npm ci --no-audit --no-fund --loglevel=error >/dev/null)

ns=nw-wbench-$$
work=$(mktemp -d /tmp/nw-web-bench.XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  ip netns del "$ns" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
ip netns add "$ns"
ip -n "$ns" link set lo up
ip -n "$ns" addr add 192.168.1.254/24 dev lo

exec {sim_out}< <(exec ip netns exec "$ns" "$sim" --modules "$modules" --interface lo --port 0)
pids+=($!)
read -r -t 20 line <&"$sim_out" || true
case "$line" in "OK port="*) port=${line#OK port=}; port=${port%% *} ;; *) echo "web.sh: simulator: $line" >&2; exit 1 ;; esac

exec {web_out}< <(exec ip netns exec "$ns" "$web" --listen 127.0.0.1:8080 --state-dir "$work/state" \
  --adapter lo --device-port "$port" 2>"$work/web.log")
web_pid=$!
pids+=($web_pid)
read -r -t 20 first <&"$web_out" || true
read -r -t 5 login <&"$web_out" || true
link=${login#log in: }

# The bare comparison: the command-line tool's own search, CPU measured the same way.
cli_cpu=$(ip netns exec "$ns" bash -c 'TIMEFORMAT="%U %S"; { time "$0" --adapter lo --device-port "$1" --local-port 60001 --json search >/dev/null; } 2>&1 | tail -n 1' "$cli" "$port")

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
server=$web_pid  # ip netns exec runs the program in its own place
before=$(awk '{print $14 + $15}' "/proc/$server/stat")
ip netns exec "$ns" env NW_LINK="$link" NW_MODULES="$modules" NW_WORK="$work" \
  node bench/web_bench.js | tee "$work/page.txt"
after=$(awk '{print $14 + $15}' "/proc/$server/stat")
hz=$(getconf CLK_TCK)
awk -v b="$before" -v a="$after" -v hz="$hz" -v n="$modules" -v cli="$cli_cpu" 'BEGIN {
  split(cli, c, " ");
  printf "server CPU: %.1f us per answer (nodewright-web, search + event stream)\n", (a - b) / hz * 1e6 / n;
  printf "bare loop:  %.1f us per answer (nodewright-cli --json search, same modules)\n", (c[1] + c[2]) * 1e6 / n;
}'
