#!/usr/bin/env bash
# The plan benchmark: 1,000 simulated modules inside a network namespace joined to this one by a
# veth pair, and `nodewright-cli apply` outside it. Each scenario starts a fresh simulator, applies
# a plan that gives every module a new name, IP and target port, then reads every module back with
# `backup` and counts modules that hold anything but what the plan asked (wrong writes).
# Needs root (ip netns). Prints one table and writes it to bench/results/plan.txt.
#
#   bench/plan.sh [BUILD_DIR]          (default: build; `make bench` builds first)
# Environment: MODULES=1000  SEQUENTIAL=100 (modules timed one `set` process at a time)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-${BUILD:-build}}
CLI=$BUILD/cli/nodewright-cli
SIM=$BUILD/sim/nodewright-sim
MODULES=${MODULES:-1000}
SEQUENTIAL=${SEQUENTIAL:-100}
OUT=${PLAN_RESULTS:-bench/results/plan.txt}

if [ "$(id -u)" -ne 0 ]; then
  echo "plan.sh: the namespace link needs root (ip netns add); run it as root" >&2
  exit 1
fi
for program in "$CLI" "$SIM"; do
  [ -x "$program" ] || { echo "plan.sh: $program is missing: build first" >&2; exit 1; }
done
command -v jq >/dev/null || { echo "plan.sh: jq is needed to read the tool's JSON" >&2; exit 1; }

TAG=nwp$$
NS=$TAG
HOST_IF=${TAG}r
NS_IF=${TAG}n
NET=10.$((150 + $$ % 50)).$((($$ / 50) % 250))
WORK=$(mktemp -d)
SIM_PID=
cleanup() {
  [ -n "$SIM_PID" ] && kill "$SIM_PID" 2>/dev/null || true
  ip netns del "$NS" 2>/dev/null || true
  ip link del "$HOST_IF" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

ip netns add "$NS"
ip link add "$HOST_IF" type veth peer name "$NS_IF"
ip link set "$NS_IF" netns "$NS"
sysctl -qw "net.ipv6.conf.$HOST_IF.disable_ipv6=1" 2>/dev/null || true
ip addr add "$NET.1/24" dev "$HOST_IF"
ip link set "$HOST_IF" up
ip -n "$NS" addr add "$NET.2/24" dev "$NS_IF"
ip -n "$NS" link set "$NS_IF" up
ip -n "$NS" link set lo up
LOCAL_PORT=$((30000 + RANDOM % 10000))

# Starts COUNT simulated modules with the given options and sets DEVICE_PORT.
start_sim() {
  stop_sim
  ip netns exec "$NS" "$SIM" --modules "$COUNT" --interface "$NS_IF" --port 0 "$@" \
    >"$WORK/sim.out" 2>"$WORK/sim.err" &
  SIM_PID=$!
  for _ in $(seq 100); do
    grep -q '^OK port=' "$WORK/sim.out" 2>/dev/null && break
    sleep 0.05
  done
  DEVICE_PORT=$(sed -n 's/^OK port=\([0-9]*\).*/\1/p' "$WORK/sim.out")
  [ -n "$DEVICE_PORT" ] || { echo "plan.sh: the simulator did not start" >&2; exit 1; }
}
stop_sim() {
  [ -n "$SIM_PID" ] && { kill "$SIM_PID" 2>/dev/null; wait "$SIM_PID" 2>/dev/null || true; }
  SIM_PID=
}

cli() {
  "$CLI" --adapter "$HOST_IF" --device-port "$DEVICE_PORT" --local-port "$LOCAL_PORT" "$@"
}

mac() { printf '02:00:00:00:%02X:%02X' $(($1 >> 8)) $(($1 & 255)); }
new_ip() { echo "172.20.$(($1 / 200)).$(($1 % 200 + 1))"; }

# The plan for the first N modules: module n becomes "PLAN n" at 172.20.x.y, target port 20000+n.
make_plan() {
  echo "mac,name,ip,target_port"
  for n in $(seq "$1"); do echo "$(mac "$n"),PLAN $n,$(new_ip "$n"),$((20000 + n))"; done
}
make_plan "$MODULES" >"$WORK/plan-$MODULES.csv"
make_plan "$SEQUENTIAL" >"$WORK/plan-$SEQUENTIAL.csv"

# Modules whose configuration is not exactly the plan's (or, for the silent, not untouched).
wrong_writes() {
  local silent=$1
  cli --timeout-ms 1000 backup "$WORK/after.json" >/dev/null 2>&1 || true
  jq --argjson n "$COUNT" --argjson silent "$silent" -r '
    def mac(n): "02:00:00:00:" + ([n / 256 | floor, n % 256] | map(. as $b |
      "0123456789ABCDEF"[($b / 16 | floor):($b / 16 | floor) + 1] + "0123456789ABCDEF"[($b % 16):($b % 16) + 1]) | join(":"));
    (map({key: .mac, value: .}) | from_entries) as $got
    | [range(1; $n + 1) | . as $i | select(($silent | index($i)) | not)
       | $got[mac($i)] as $m
       | select($m == null or $m.name != "PLAN \($i)"
                or $m.ip != "172.20.\($i / 200 | floor).\($i % 200 + 1)"
                or $m.target_port != 20000 + $i or $m.mode != "TCP_Server"
                or $m.mask != "255.255.255.0" or $m.gateway != "192.168.1.1" or $m.port != 8000
                or $m.target_ip != "192.168.1.10")]
    | length' "$WORK/after.json"
}

ROWS=()
# One scenario: label, silent module numbers (JSON list), simulator options, apply options and
# the number of modules; records a row of the table.
scenario() {
  local label=$1 silent=$2 sim_opts=$3 apply_opts=$4
  COUNT=${5:-$MODULES}
  start_sim $sim_opts
  local t0 t1
  t0=$(date +%s.%N)
  cli --json apply $apply_opts "$WORK/plan-$COUNT.csv" >"$WORK/apply.json" || true
  t1=$(date +%s.%N)
  local secs requests retries set failed wrong
  secs=$(echo "$t1 - $t0" | bc -l)
  requests=$(jq '.summary.requests' "$WORK/apply.json")
  retries=$(jq '.summary.retries' "$WORK/apply.json")
  set=$(jq '.summary.outcomes.set // 0' "$WORK/apply.json")
  failed=$(jq -r '[.modules[] | select(.outcome != "set") | .mac + " " + .outcome] | join(", ")' \
    "$WORK/apply.json")
  wrong=$(wrong_writes "$silent")
  ROWS+=("$(printf '%-34s %7d %6d %8.3f %8.3f %8d %7d %6d  %s' "$label" "$COUNT" "$set" "$secs" \
    "$(echo "$secs * 1000 / $COUNT" | bc -l)" "$requests" "$retries" "$wrong" "${failed:--}")")
  echo "${ROWS[-1]}" >&2
}

# Today's way: one `set` process per module, one after another, on the first $SEQUENTIAL modules.
sequential_sets() {
  local label=$1 sim_opts=$2
  COUNT=$SEQUENTIAL
  start_sim $sim_opts
  local t0 t1 n
  t0=$(date +%s.%N)
  for n in $(seq "$SEQUENTIAL"); do
    cli set "$(mac "$n")" --name "PLAN $n" --ip "$(new_ip "$n")" --target-port $((20000 + n)) \
      >/dev/null
  done
  t1=$(date +%s.%N)
  local secs
  secs=$(echo "$t1 - $t0" | bc -l)
  ROWS+=("$(printf '%-34s %7d %6s %8.3f %8.3f %8s %7s %6s  %s' "$label" "$SEQUENTIAL" "-" "$secs" \
    "$(echo "$secs * 1000 / $SEQUENTIAL" | bc -l)" "$((2 * SEQUENTIAL))" "-" "-" "-")")
  echo "${ROWS[-1]}" >&2
}

SILENT_OPTS=""
SILENT_LIST="[]"
for n in $(seq 100 100 "$MODULES"); do
  SILENT_OPTS+=" --fault $n:silent"
  SILENT_LIST=$(echo "$SILENT_LIST" | jq -c ". + [$n]")
done

echo "link $HOST_IF ($NET.1) <-> $NS_IF ($NET.2) in $NS; $MODULES modules" >&2
scenario "all answer" "[]" "" ""
scenario "1% silent" "$SILENT_LIST" "$SILENT_OPTS" ""
scenario "all answer, unpaced" "[]" "" "--rate 1000000"
scenario "all answer, one at a time" "[]" "" "--in-flight 1"
sequential_sets "one set process per module" ""
scenario "answers 20 ms late" "[]" "--delay 20" ""
scenario "answers 20 ms late, one at a time" "[]" "--delay 20" "--in-flight 1" "$SEQUENTIAL"
sequential_sets "answers 20 ms late, set per module" "--delay 20"
stop_sim

mkdir -p "$(dirname "$OUT")"
{
  echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
  printf '%-34s %7s %6s %8s %8s %8s %7s %6s  %s\n' scenario modules set time_s ms/mod requests \
    retries wrong "not set"
  printf '%s\n' "${ROWS[@]}"
} | tee "$OUT"
