#!/usr/bin/env bash
# The burst benchmark: a network namespace joined to this one by a veth pair, a sender inside it
# that answers one search with N answers, and each consumer (bare loop, command-line tool,
# window) outside it. Prints the table and writes it as CSV. Needs root (ip netns).
#
#   bench/burst.sh [BUILD_DIR]            (default: build; `make bench` builds first)
# Environment: COUNTS=1000,10000,100000  PACES=36000,361000,0 (0 = unpaced)  CONSUMERS=abc
#              BURST_CSV=bench/results/burst.csv  SENDER_PATH=raw (or udp)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-${BUILD:-build}}
BIN=$BUILD/bench
CLI=$BUILD/cli/nodewright-cli
CSV=${BURST_CSV:-bench/results/burst.csv}
CONSUMERS=${CONSUMERS:-abc}

if [ "$(id -u)" -ne 0 ]; then
  echo "burst.sh: the namespace link needs root (ip netns add); run it as root" >&2
  exit 1
fi
for program in burst_sender bare_receiver burst_runner measured_run; do
  if [ ! -x "$BIN/$program" ]; then
    echo "burst.sh: $BIN/$program is missing: build first (make build)" >&2
    exit 1
  fi
done
if [ ! -x "$CLI" ]; then
  echo "burst.sh: $CLI is missing: the command-line tool is left out" >&2
  CONSUMERS=${CONSUMERS//b/}
fi
if [ ! -x "$BIN/window_harness" ]; then
  echo "burst.sh: $BIN/window_harness is missing (no Qt 6): the window is left out" >&2
  CONSUMERS=${CONSUMERS//c/}
fi

# Names and addresses unique to this run; everything is removed on every way out.
TAG=nwb$$
NS=$TAG
HOST_IF=${TAG}r
NS_IF=${TAG}n
NET=10.$((200 + $$ % 50)).$((($$ / 50) % 250))
cleanup() {
  ip netns del "$NS" 2>/dev/null || true
  ip link del "$HOST_IF" 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

ip netns add "$NS"
ip link add "$HOST_IF" type veth peer name "$NS_IF"
ip link set "$NS_IF" netns "$NS"
sysctl -qw "net.ipv6.conf.$HOST_IF.disable_ipv6=1" 2>/dev/null || true
ip netns exec "$NS" sysctl -qw "net.ipv6.conf.$NS_IF.disable_ipv6=1" 2>/dev/null || true
ip addr add "$NET.1/24" dev "$HOST_IF"
ip link set "$HOST_IF" up
ip -n "$NS" addr add "$NET.2/24" dev "$NS_IF"
ip -n "$NS" link set "$NS_IF" up
ip -n "$NS" link set lo up

DEVICE_PORT=$((20000 + RANDOM % 10000))
LOCAL_PORT=$((30000 + RANDOM % 10000))
mkdir -p "$(dirname "$CSV")"
echo "link $HOST_IF ($NET.1) <-> $NS_IF ($NET.2) in $NS; modules' port $DEVICE_PORT," \
  "local port $LOCAL_PORT; net.core.rmem_max=$(cat /proc/sys/net/core/rmem_max)" \
  "(the tool asks for 4 MiB)" >&2
"$BIN/burst_runner" --netns "$NS" --ns-device "$NS_IF" --device "$HOST_IF" \
  --device-port "$DEVICE_PORT" --local-port "$LOCAL_PORT" --bin-dir "$BIN" --cli "$CLI" \
  --csv "$CSV" --counts "${COUNTS:-1000,10000,100000}" --paces "${PACES:-36000,361000,0}" \
  --consumers "$CONSUMERS" --sender-path "${SENDER_PATH:-raw}"
