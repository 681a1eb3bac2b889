#!/usr/bin/env bash
# The page in a real browser: Debian's chromium, headless, driven by playwright-core
# (tests/web/browser), in network namespaces this script makes and removes:
#   site    nodewright-web (TLS, tokens) and nodewright-sim with 50 modules on the modules'
#           segment (site's lo, 192.168.1.254/24)
#   router  forwards between site (10.77.2.0/24) and tablet (10.77.3.0/24); broadcasts stop here
#   tablet  chromium and nodewright-cli
# Screenshots at tablet size land in docs/screenshots. Needs root (namespaces).
# Usage: scripts/check-web.sh [builddir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-${BUILD:-build}}
[ "$(id -u)" = 0 ] || { echo "check-web: needs root for its network namespaces" >&2; exit 1; }
[ -x /usr/bin/chromium ] || { echo "check-web: /usr/bin/chromium is missing (scripts/install-deps.sh)" >&2; exit 1; }

[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
[ -n "${NW_NO_BUILD:-}" ] || cmake --build "$build" --target nodewright-web nodewright-sim nodewright-cli
web=$PWD/$build/web/nodewright-web
sim=$PWD/$build/sim/nodewright-sim
cli=$PWD/$build/cli/nodewright-cli
(cd tests/web/browser && npm ci --no-audit --no-fund --loglevel=error >/dev/null)

tag=$$
site=nw-site-$tag router=nw-router-$tag tablet=nw-tablet-$tag
work=$(mktemp -d /tmp/nw-check-web.XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  for ns in "$tablet" "$router" "$site"; do ip netns del "$ns" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

for ns in "$site" "$router" "$tablet"; do ip netns add "$ns"; ip -n "$ns" link set lo up; done
# The modules' segment: site's loopback, addressed like the simulated modules.
ip -n "$site" addr del 127.0.0.1/8 dev lo
ip -n "$site" addr add 192.168.1.254/24 dev lo
ip -n "$site" link add up0 type veth peer name r0 netns "$router"
ip -n "$tablet" link add tab0 type veth peer name r1 netns "$router"
ip -n "$site" addr add 10.77.2.1/24 dev up0
ip -n "$router" addr add 10.77.2.2/24 dev r0
ip -n "$router" addr add 10.77.3.1/24 dev r1
ip -n "$tablet" addr add 10.77.3.2/24 dev tab0
for l in "$site up0" "$router r0" "$router r1" "$tablet tab0"; do set -- $l; ip -n "$1" link set "$2" up; done
ip -n "$site" route add default via 10.77.2.2
ip -n "$tablet" route add default via 10.77.3.1
ip netns exec "$router" sysctl -qw net.ipv4.ip_forward=1

exec {sim_out}< <(exec ip netns exec "$site" "$sim" --modules 50 --interface lo --port 0)
pids+=($!)
read -r -t 10 line <&"$sim_out" || true
case "$line" in "OK port="*) port=${line#OK port=}; port=${port%% *} ;; *) echo "check-web: simulator: ${line:-no answer}" >&2; exit 1 ;; esac

state=$work/state
token() { "$web" token add "$1" --role "$2" --state-dir "$state" | tail -n 1; }
operator_token=$(token tablet-operator operator)
viewer_token=$(token tablet-viewer viewer)

exec {web_out}< <(exec ip netns exec "$site" "$web" --listen 10.77.2.1:8443 --tls-self-signed \
  --state-dir "$state" --adapter lo --device-port "$port" 2>"$work/web.log")
pids+=($!)
read -r -t 20 line <&"$web_out" || true
case "$line" in "OK url="*) url=${line#OK url=}; url=${url%% *} ;; *) echo "check-web: nodewright-web: ${line:-no answer}" >&2; cat "$work/web.log" >&2; exit 1 ;; esac
echo "check-web: $url serves 50 simulated modules (modules' port $port)"

status=0
ip netns exec "$tablet" env NW_URL="$url" NW_WORK="$work" NW_SITE="$site" NW_CLI="$cli" \
  NW_DEVICE_PORT="$port" NW_TABLET_IF=tab0 NW_OPERATOR_TOKEN="$operator_token" \
  NW_VIEWER_TOKEN="$viewer_token" NW_SCREENSHOTS="$PWD/docs/screenshots" \
  node tests/web/browser/check.js || status=$?

# Neither log may hold a token.
for t in "$operator_token" "$viewer_token"; do
  if grep -qF "$t" "$work/web.log" "$state/audit.jsonl"; then
    echo "check-web: FAILED: a token appears in a log" >&2
    status=1
  fi
done
[ "$status" = 0 ] && echo "check-web: OK" || { echo "check-web: server log:" >&2; tail -n 40 "$work/web.log" >&2; }
exit "$status"
