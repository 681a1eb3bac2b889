#!/usr/bin/env bash
# The Ansible collection nodewright.site: its decision tables (python3 unittest), ansible-lint,
# ansible-test sanity (offline, on Debian's linters), and a real multi-site run: two site
# namespaces, each with sshd, nodewright-cli and nodewright-sim (20 modules on a veth segment of
# its own), and a control namespace that runs ansible-playbook over SSH with the built collection.
# Needs root (ip netns). KEEP_WORK=1 keeps the run's folder (logs, inventory, results).
#
#   scripts/check-ansible.sh [BUILD_DIR]       (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=${1:-${BUILD:-build}}
CLI=$ROOT/$BUILD/cli/nodewright-cli
SIM=$ROOT/$BUILD/sim/nodewright-sim
PY=/usr/bin/python3  # Debian's, which holds ansible
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin

fail() {
  echo "check-ansible: FAILED: $*" >&2
  exit 1
}
step() { echo "check-ansible: $*"; }

[ "$(id -u)" -eq 0 ] || fail "the sites' network namespaces need root"
for tool in ansible-playbook ansible-galaxy ansible-test ansible-lint jq /usr/sbin/sshd; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
done
[ -f "$BUILD/build.ninja" ] || cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
[ -n "${NW_NO_BUILD:-}" ] || nice -n 10 cmake --build "$BUILD" --target nodewright-cli nodewright-sim -j2 >/dev/null

TAG=nwa$$
NET=10.$((100 + $$ % 100))
WORK=$(mktemp -d /tmp/nw-ansible.XXXXXX)
# shellcheck source=scripts/lib/ansible_sites.sh
source scripts/lib/ansible_sites.sh
cleanup() {
  sites_cleanup
  if [ -n "${KEEP_WORK:-}" ]; then echo "check-ansible: kept $WORK" >&2; else rm -rf "$WORK"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP
export HOME=$WORK/home  # ansible's and ansible-test's caches stay in the run's folder
mkdir -p "$HOME"

# The collection as operators get it: built, then installed from its tarball.
COLLECTIONS=$WORK/collections
COLL=$COLLECTIONS/ansible_collections/nodewright/site
ansible-galaxy collection build ansible --output-path "$WORK/dist" >/dev/null
ANSIBLE_COLLECTIONS_PATH=$COLLECTIONS ansible-galaxy collection install --offline -p "$COLLECTIONS" "$WORK"/dist/nodewright-site-*.tar.gz \
  >/dev/null

step "decision tables"
(cd "$COLL/tests/unit/plugins/module_utils" &&
  PYTHONPATH=$COLLECTIONS $PY -m unittest discover -q -p 'test_*.py') || fail "unit tests"

step "ansible-test sanity"
SANITY_TESTS=$(cd "$COLL" && ansible-test sanity --list-tests 2>/dev/null)
# shellcheck disable=SC2086  # one test name per word
(cd "$COLL" && $PY "$ROOT/scripts/lib/ansible_test_offline.py" $SANITY_TESTS &&
  ansible-test sanity --local --python "$($PY -c 'import sys; print("%d.%d" % sys.version_info[:2])')" \
    --color no >"$WORK/sanity.log" 2>&1) ||
  { cat "$WORK/sanity.log" >&2; fail "ansible-test sanity"; }

step "ansible-lint"
(cd "$COLL" && ANSIBLE_COLLECTIONS_PATH=$COLLECTIONS ansible-lint --offline >"$WORK/lint.log" 2>&1) ||
  { cat "$WORK/lint.log" >&2; fail "ansible-lint"; }

step "multi-site run: namespaces, sshd and simulators"
started=$(date +%s.%N)
make_sites

# The inventory: both gateways and each site's plan (module n: a name, an IP and a target port).
plan_of() {
  local site=$1 n
  for n in $(seq 20); do
    printf '        - {mac: "02:00:00:00:00:%02X", name: "S%d PUMP %d", ip: 192.168.1.%d, target_port: %d}\n' \
      "$n" "$site" "$n" $((30 + n)) $((9100 + n))
  done
}
write_inventory() {
  cat >"$WORK/hosts.yml" <<EOF
gateways:
  vars:
    ansible_user: root
    nodewright_cli: $CLI
    nodewright_adapter: seg0
  hosts:
EOF
  for n in 1 2; do
    local port_var="DEVICE_PORT_$n"
    {
      printf '    site%d:\n      ansible_host: %s\n' "$n" "$(site_ip "$n")"
      printf '      nodewright_device_port: %s\n' "${!port_var}"
      printf '      nodewright_plan_file: %s\n' "$WORK/site$n/backup.json"
      printf '      nodewright_modules:\n'
      plan_of "$n"
    } >>"$WORK/hosts.yml"
  done
}
write_inventory
mkdir -p "$WORK/playbooks"
cp "$COLL"/tests/multisite/*.yml "$WORK/playbooks/"
cat >"$WORK/ansible.cfg" <<EOF
[defaults]
inventory = $WORK/hosts.yml
collections_path = $COLLECTIONS
local_tmp = $WORK/local-tmp
remote_tmp = $WORK/remote-tmp
interpreter_python = /usr/bin/python3
host_key_checking = True
forks = 2
private_key_file = $WORK/client/id

[ssh_connection]
ssh_args = -F /dev/null -o ControlMaster=no -o IdentitiesOnly=yes -o UserKnownHostsFile=$WORK/client/known_hosts -o StrictHostKeyChecking=yes
pipelining = True
EOF

# ansible-playbook in the control namespace: playbook RUN PLAYBOOK [OPTIONS]. Its output goes to
# $WORK/RUN.txt and each host's task result, as JSON, to $WORK/RUN/HOST (the tree callback).
playbook() {
  local run=$1 book=$2
  shift 2
  ip netns exec "$CTL" env ANSIBLE_CONFIG="$WORK/ansible.cfg" ANSIBLE_NOCOLOR=1 \
    ANSIBLE_CALLBACKS_ENABLED=ansible.builtin.tree ANSIBLE_CALLBACK_TREE_DIR="$WORK/$run" \
    ansible-playbook "$WORK/playbooks/$book" "$@" >"$WORK/$run.txt" 2>&1
}
# A value of HOST's task result in RUN: result RUN HOST JQ-FILTER.
result() { jq -r "$3" "$WORK/$1/$2"; }
backup_site() { in_site "$1" "$CLI" --adapter seg0 --device-port "$2" backup "$3" >/dev/null 2>&1; }

step "--check: changed, and nothing written"
for n in 1 2; do p="DEVICE_PORT_$n"; backup_site "$n" "${!p}" "$WORK/site$n/before.json"; done
playbook check site.yml --check --diff || fail "the check run failed: $(cat "$WORK/check.txt")"
for n in 1 2; do
  h=site$n p="DEVICE_PORT_$n"
  [ "$(result check $h .changed)" = true ] || fail "$h: --check did not report changed"
  [ "$(result check $h '[.modules[] | select(.outcome == "would_change")] | length')" = 20 ] ||
    fail "$h: not every module would change"
  backup_site "$n" "${!p}" "$WORK/site$n/after.json"
  cmp "$WORK/site$n/before.json" "$WORK/site$n/after.json" || fail "$h: --check changed a module"
done
# The diff as an operator reads it: per module, each field from the value read to the plan's.
for line in '-ip: 192.168.1.101' '+ip: 192.168.1.31' '-name: "SIM MODULE 20"' '+name: "S2 PUMP 20"' \
  '-target_port: 9000' '+target_port: 9120'; do
  grep -qxF -- "$line" "$WORK/check.txt" || fail "the --diff output lacks '$line'"
done

step "a real run sets every module; a search on each site agrees"
playbook apply site.yml --diff || fail "the real run failed: $(cat "$WORK/apply.txt")"
grep -qxF -- '+ip: 192.168.1.50' "$WORK/apply.txt" || fail "the real run's diff lacks module 20's new ip"
for h in site1 site2; do
  [ "$(result apply $h .changed)" = true ] || fail "$h: the real run did not report changed"
  [ "$(result apply $h '[.modules[] | select(.outcome == "set")] | length')" = 20 ] ||
    fail "$h: not every module was set"
done
playbook verify verify.yml || fail "a site does not hold its plan: $(cat "$WORK/verify.txt")"

step "a second run changes nothing"
playbook again site.yml || fail "the second run failed: $(cat "$WORK/again.txt")"
for h in site1 site2; do
  [ "$(result again $h .changed)" = false ] || fail "$h: the second run reported changed"
done

step "a backup kept on each gateway, applied as a plan file, changes nothing"
for n in 1 2; do p="DEVICE_PORT_$n"; backup_site "$n" "${!p}" "$WORK/site$n/backup.json"; done
playbook restore restore.yml || fail "applying the backups failed: $(cat "$WORK/restore.txt")"
for h in site1 site2; do
  [ "$(result restore $h .changed)" = false ] || fail "$h: applying its own backup reported changed"
  [ "$(result restore $h '[.modules[] | select(.outcome == "unchanged")] | length')" = 20 ] ||
    fail "$h: not every module of the backup was unchanged"
done

step "the collection takes every key the command line's backup writes"
PYTHONPATH=$COLLECTIONS $PY - "$WORK/site1/backup.json" <<'PYEOF' || fail "the collection lacks plan keys"
import json
import sys
from ansible_collections.nodewright.site.plugins.module_utils.plan_file import PLAN_KEYS
from ansible_collections.nodewright.site.plugins.modules.plan import PLAN_ENTRY_ARGS

with open(sys.argv[1], encoding='utf-8') as backup:
    written = set().union(*(entry.keys() for entry in json.load(backup)))
for known, where in ((set(PLAN_KEYS), 'PLAN_KEYS'), (set(PLAN_ENTRY_ARGS), 'PLAN_ENTRY_ARGS')):
    if not written <= known:
        sys.exit('check-ansible: %s lacks %s' % (where, ', '.join(sorted(written - known))))
PYEOF

step "site 2 with every tenth module silent fails naming them; site 1 succeeds"
start_sim 2 --fault every=10:silent
write_inventory
rc=0
playbook fault site.yml || rc=$?
[ "$rc" = 2 ] || fail "ansible-playbook ended $rc, not 2 (a host failed): $(cat "$WORK/fault.txt")"
# The tree callback keeps no "failed" key: the recap says which host failed.
grep -qE '^site1 +: ok=1 .* failed=0 ' "$WORK/fault.txt" || fail "site1 failed with site 2's fault"
grep -qE '^site2 +: ok=0 .* failed=1 ' "$WORK/fault.txt" || fail "site2 did not fail"
[ "$(result fault site2 '.not_set | map(.mac + " " + .outcome) | join(",")')" = \
  "02:00:00:00:00:0A no_answer,02:00:00:00:00:14 no_answer" ] || fail "site2 did not name modules 10 and 20"
grep -qF "2 of 20 modules not set: 02:00:00:00:00:0A (no_answer), 02:00:00:00:00:14 (no_answer)" \
  "$WORK/fault.txt" || fail "the failed task's message does not name modules 10 and 20"
[ "$(result fault site2 '[.modules[] | select(.outcome == "set")] | length')" = 18 ] ||
  fail "site2: the other 18 modules were not set"

seconds=$(echo "$(date +%s.%N) - $started" | bc -l)
printf 'check-ansible: OK (multi-site run %.1f s; unit tables, sanity and lint passed)\n' "$seconds"
