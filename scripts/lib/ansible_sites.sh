# shellcheck shell=bash
# Sourced by scripts/check-ansible.sh: the network namespaces of a multi-site run.
#
# A control namespace joined by a veth link to each site's namespace; in each site an sshd on that
# link and, on a veth pair of its own (seg0, the gateway's adapter, <-> seg1), nodewright-sim with
# 20 modules. Everything is made under $WORK and by the names in $TAG; sites_cleanup removes it.
# Needs: TAG, WORK, SIM, NET (two octets, e.g. 10.77).

CTL=${TAG}c
SITE_PIDS=()

site_ns() { echo "${TAG}s$1"; }
site_ip() { echo "$NET.$1.2"; }

# The control namespace and the link to site N (N = 1, 2), routed both ways.
make_link() {
  local n=$1 ns
  ns=$(site_ns "$n")
  ip netns add "$ns"
  ip link add "${TAG}c$n" netns "$CTL" type veth peer name "${TAG}g$n" netns "$ns"
  ip -n "$CTL" addr add "$NET.$n.1/24" dev "${TAG}c$n"
  ip -n "$CTL" link set "${TAG}c$n" up
  ip -n "$ns" link set lo up
  ip -n "$ns" addr add "$(site_ip "$n")/24" dev "${TAG}g$n"
  ip -n "$ns" link set "${TAG}g$n" up
  ip -n "$ns" route add default via "$NET.$n.1"
}

# The modules' segment inside site N: the gateway's adapter seg0 and the simulator's seg1. Both ends
# live in one namespace, so each must accept datagrams from the other's (local) address.
make_segment() {
  local ns
  ns=$(site_ns "$1")
  ip -n "$ns" link add seg0 type veth peer name seg1
  ip -n "$ns" addr add 192.168.1.2/24 dev seg0
  for dev in all seg0 seg1; do ip netns exec "$ns" sysctl -qw "net.ipv4.conf.$dev.accept_local=1"; done
  ip -n "$ns" link set seg0 up
  ip -n "$ns" link set seg1 up
}

# Starts the simulator of site N with the given options; sets SIM_PID_<N> and DEVICE_PORT_<N>.
start_sim() {
  local n=$1 out="$WORK/site$1/sim.out" pid_var="SIM_PID_$1" port=""
  shift
  stop_sim "$n"
  : >"$out"
  ip netns exec "$(site_ns "$n")" "$SIM" --modules 20 --interface seg1 --port 0 "$@" \
    >"$out" 2>"$WORK/site$n/sim.err" &
  printf -v "$pid_var" '%s' "$!"
  SITE_PIDS+=("$!")
  for _ in $(seq 200); do
    port=$(sed -n 's/^OK port=\([0-9]*\).*/\1/p' "$out")
    [ -n "$port" ] && break
    sleep 0.02
  done
  [ -n "$port" ] || { echo "check-ansible: the simulator of site $n did not start" >&2; exit 1; }
  printf -v "DEVICE_PORT_$n" '%s' "$port"
}

stop_sim() {
  local pid_var="SIM_PID_$1"
  local pid=${!pid_var:-}
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  printf -v "$pid_var" '%s' ""
}

# sshd of site N on its link address, with its own host key and the test's authorized key.
start_sshd() {
  local n=$1 dir="$WORK/site$1" ip
  ip=$(site_ip "$n")
  ssh-keygen -q -t ed25519 -N '' -f "$dir/host_key"
  cat >"$dir/sshd_config" <<EOF
ListenAddress $ip
Port 22
HostKey $dir/host_key
PidFile $dir/sshd.pid
AuthorizedKeysFile $WORK/client/id.pub
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
Subsystem sftp internal-sftp
EOF
  echo "$ip $(cut -d' ' -f1-2 "$dir/host_key.pub")" >>"$WORK/client/known_hosts"
  mkdir -p /run/sshd  # sshd's privilege separation folder, as Debian's service makes it
  ip netns exec "$(site_ns "$n")" /usr/sbin/sshd -D -e -f "$dir/sshd_config" 2>"$dir/sshd.log" &
  SITE_PIDS+=("$!")
  for _ in $(seq 250); do
    ip netns exec "$CTL" bash -c "exec 3<>/dev/tcp/$ip/22" 2>/dev/null && return 0
    sleep 0.02
  done
  echo "check-ansible: sshd of site $n did not start: $(cat "$dir/sshd.log")" >&2
  exit 1
}

# Runs a command inside site N.
in_site() {
  local n=$1
  shift
  ip netns exec "$(site_ns "$n")" "$@"
}

sites_cleanup() {
  local pid ns
  for pid in "${SITE_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for ns in "$CTL" "$(site_ns 1)" "$(site_ns 2)"; do
    # what is left inside (sshd's session processes) was started by this run
    for pid in $(ip netns pids "$ns" 2>/dev/null); do kill "$pid" 2>/dev/null || true; done
    ip netns del "$ns" 2>/dev/null || true
  done
  wait 2>/dev/null || true
}

make_sites() {
  mkdir -p "$WORK/client" "$WORK/site1" "$WORK/site2"
  ssh-keygen -q -t ed25519 -N '' -f "$WORK/client/id"
  : >"$WORK/client/known_hosts"
  ip netns add "$CTL"
  ip -n "$CTL" link set lo up
  for n in 1 2; do
    make_link "$n"
    make_segment "$n"
    start_sshd "$n"
    start_sim "$n"
  done
}
