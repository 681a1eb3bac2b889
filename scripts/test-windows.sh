#!/usr/bin/env bash
# The Windows builds and their tests: x86-64 built and run under Wine, i686 compiled and linked
# only (this kind of machine cannot run 32-bit code). Everything that sends runs inside two
# network namespaces made for this run: the programs' adapter is one end of a veth pair whose
# other end sits in the second namespace, so no datagram can reach a real adapter.
# --build-only builds and checks the programs; --run-only runs the tests on trees built before.
# WINDOWS_ARCHS picks the builds (default "x86_64 i686").
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=${JOBS:-2}
. scripts/lib/trees.sh
WIN64=$WIN64_BUILD
WIN32=$WIN32_BUILD
LINUX_BUILD=$BUILD
WINDOWS_ARCHS=${WINDOWS_ARCHS:-"x86_64 i686"}
mode=${1:-}

fail() { echo "test-windows: FAILED: $*" >&2; exit 1; }
elapsed() { echo $(($(date +%s) - $1)); }

for tool in x86_64-w64-mingw32-g++-posix i686-w64-mingw32-g++-posix; do
  command -v "$tool" >/dev/null || fail "$tool missing (scripts/install-deps.sh installs it)"
done
WINE=$(command -v wine64 || true)
[ -n "$WINE" ] || WINE=/usr/lib/wine/wine64
[ -x "$WINE" ] || fail "wine64 missing (scripts/install-deps.sh installs it)"
WINESERVER=$(dirname "$WINE")/wineserver

# Builds one architecture's tree and checks what it made: the programs are Windows programs of
# that architecture, and the window as a user downloads it (stripped) is at most 3 MB.
build_arch() {  # x86_64 | i686
  local arch=$1 dir=$WIN64 format=pei-x86-64 start
  [ "$arch" = i686 ] && dir=$WIN32 format=pei-i386
  start=$(date +%s)
  configure_windows "$arch"
  cmake --build "$dir" -j "$JOBS"
  echo "test-windows: $arch build $(elapsed "$start") s"
  for exe in cli/nodewright-cli sim/nodewright-sim src/win32/nodewright web/nodewright-web \
    tests/unit/nw_unit_tests tests/windows/nw_windows_tests tests/windows/window/nw_win32_tests \
    tests/web/nw_web_unit_tests tests/web/nw_web_app_tests; do
    "$arch-w64-mingw32-objdump" -f "$dir/$exe.exe" | grep -q "file format $format" ||
      fail "$dir/$exe.exe is no $arch Windows program"
  done
  local limit=$((3 * 1024 * 1024)) size
  "$arch-w64-mingw32-strip" -o "$dir/nodewright-stripped.exe" "$dir/src/win32/nodewright.exe"
  size=$(stat -c %s "$dir/nodewright-stripped.exe")
  echo "test-windows: $dir nodewright.exe stripped: $size bytes"
  [ "$size" -le "$limit" ] || fail "$dir nodewright.exe stripped is $size bytes, more than $limit"
}

if [ "$mode" != --run-only ]; then
  for arch in $WINDOWS_ARCHS; do build_arch "$arch"; done
  if [[ " $WINDOWS_ARCHS " == *" i686 "* ]]; then
    echo "test-windows: i686 programs built and linked (not run: 32-bit code cannot run here)"
  fi
fi
[ "$mode" = --build-only ] && exit 0
for exe in cli/nodewright-cli src/win32/nodewright web/nodewright-web tests/unit/nw_unit_tests \
  tests/windows/nw_windows_tests tests/windows/window/nw_win32_tests tests/web/nw_web_unit_tests \
  tests/web/nw_web_app_tests; do
  [ -f "$WIN64/$exe.exe" ] || fail "$WIN64/$exe.exe is missing: build first (--build-only)"
done

if [ "$(id -u)" -ne 0 ]; then
  echo "test-windows: SKIPPED running under Wine: a network namespace needs root (CI runs as root)"
  exit 0
fi

# The Windows tool's counterpart: the Linux simulator (see the CLI part below).
sim="$LINUX_BUILD/sim/nodewright-sim"
if [ ! -x "$sim" ]; then
  configure_main
  cmake --build "$LINUX_BUILD" -j "$JOBS" --target nodewright-sim
fi

run=$$
ns=nwwin$run
far=nwwinp$run
tmp=$(mktemp -d /tmp/nw-windows.XXXXXX)
adapter_ip=10.231.$((run % 250)).1
adapter_mac=02:4e:57:00:$(printf '%02x:%02x' $(((run >> 8) & 255)) $((run & 255)))
sim_pid=""
xvfb_pid=""

cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  ip netns exec "$ns" env WINEPREFIX="$tmp/prefix" "$WINESERVER" -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  ip netns del "$ns" 2>/dev/null || true
  ip netns del "$far" 2>/dev/null || true
  # The server may still be writing its files for a moment after being told to stop.
  rm -rf "$tmp" 2>/dev/null || { sleep 1 && rm -rf "$tmp"; }
}
trap cleanup EXIT

ip netns add "$ns" || fail "cannot create network namespace $ns"
ip netns add "$far" || fail "cannot create network namespace $far"
ip -n "$ns" link set lo up
ip -n "$ns" link add nwa$run address "$adapter_mac" type veth peer name nwb$run netns "$far"
ip -n "$ns" addr add "$adapter_ip/24" dev nwa$run
ip -n "$ns" link set nwa$run up
ip -n "$far" link set nwb$run up
# Broadcasts from sockets bound to 0.0.0.0 (the simulator's) need a route; it leads to the veth.
ip -n "$ns" route add default dev nwa$run

# Windows draw on a virtual X server of this run; Wine in the namespace reaches it through its
# socket file. Its screen is also a file (-fbdir), from which the screenshots are cut.
command -v Xvfb >/dev/null || fail "Xvfb missing (scripts/install-deps.sh installs it)"
Xvfb -displayfd 3 -nolisten tcp -fbdir "$tmp" -screen 0 1280x1024x24 3>"$tmp/display" \
  2>"$tmp/xvfb.err" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || fail "Xvfb did not start: $(cat "$tmp/xvfb.err")"
display=:$(head -n1 "$tmp/display")

# Every Wine process of this run, wineserver included, lives in the namespace: Wine's sockets
# are made by its server.
in_ns() {
  ip netns exec "$ns" env WINEPREFIX="$tmp/prefix" WINEDEBUG=-all DISPLAY="$display" \
    NW_TEST_ADAPTER_IP="$adapter_ip" NW_TEST_ADAPTER_MAC="$adapter_mac" "$@"
}
start=$(date +%s)
# One persistent server for the whole run: by default it exits a few seconds after its last
# client, and a program started just then gets "recvmsg: Connection reset by peer".
mkdir -p "$tmp/prefix"
in_ns "$WINESERVER" -p || fail "cannot start wineserver"
in_ns "$WINE" wineboot -i >"$tmp/wineboot.log" 2>&1 || {
  cat "$tmp/wineboot.log" >&2
  fail "Wine cannot start here (wineboot failed)"
}
echo "test-windows: Wine prefix created in $(elapsed "$start") s"
# No window manager runs here: windows that Wine leaves to one would make every closing wait
# two seconds for it. Wine manages them itself.
in_ns "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 ||
  fail "cannot set Wine's X11 driver to unmanaged windows"

# The Windows programs' counterpart: the Linux simulator, on the namespace's veth adapter. Under
# Wine a socket bound to 127.0.0.1 hears no broadcasts and the adapter list holds no loopback
# adapter, so the programs use that adapter.
start_simulator() {  # output file, simulator options; sets sim_port and sim_pid
  local out=$1 ready
  shift
  rm -f "$tmp/sim.fifo"
  mkfifo "$tmp/sim.fifo"
  ip netns exec "$ns" "$sim" --interface nwa$run "$@" >"$tmp/sim.fifo" 2>"$out" &
  sim_pid=$!
  exec {sim_fd}<"$tmp/sim.fifo"
  read -r -t 60 ready <&"$sim_fd" || fail "the simulator printed no ready line: $(cat "$out")"
  ready=${ready%$'\r'}
  [[ $ready == "OK port="* ]] || fail "the simulator did not start: $ready"
  sim_port=${ready#OK port=}
  sim_port=${sim_port%% *}
}
stop_simulator() {
  kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  sim_pid=""
  exec {sim_fd}<&-
}
start_simulator "$tmp/sim.err" --modules 3 --port 0

for tests in tests/unit/nw_unit_tests tests/windows/nw_windows_tests \
  tests/windows/window/nw_win32_tests tests/web/nw_web_unit_tests tests/web/nw_web_app_tests; do
  start=$(date +%s)
  in_ns env NW_TEST_SIM_PORT="$sim_port" "$WINE" "$WIN64/$tests.exe" --gtest_brief=1 2>&1 |
    tr -d '\r' | tee "$tmp/out.txt"
  [ "${PIPESTATUS[0]}" -eq 0 ] || fail "$tests.exe under Wine"
  grep -q '^\[  PASSED  \]' "$tmp/out.txt" || fail "$tests.exe ran no tests"
  echo "test-windows: $tests.exe under Wine $(elapsed "$start") s"
done

# Under a Russian locale Wine's ANSI code page is 1251: the window writes Cyrillic names in it.
in_ns env NW_TEST_SIM_PORT="$sim_port" LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 "$WINE" \
  "$WIN64/tests/windows/window/nw_win32_tests.exe" --gtest_filter='WindowAnsiCodePage.*' \
  --gtest_brief=1 2>&1 | tr -d '\r' | tee "$tmp/out.txt"
[ "${PIPESTATUS[0]}" -eq 0 ] || fail "the window under ru_RU.UTF-8"
grep -q '^\[  PASSED  \] 1 test' "$tmp/out.txt" && ! grep -q 'SKIPPED' "$tmp/out.txt" ||
  fail "the window's Windows-1251 test did not run"
echo "test-windows: the window writes Cyrillic names as Windows-1251 bytes under ru_RU.UTF-8"

# The window program itself, as a user starts it: no options, the ports at their defaults, so a
# simulator answers at port 50000 and counts the requests it hears.
. scripts/lib/wine_window.sh
stop_simulator
window_shots=${WINDOW_SCREENSHOTS:-$WIN64/screenshots}
mkdir -p "$window_shots"
check_window en en_US.UTF-8 "ORV_Nodewright_V1.20"
check_window zh zh_CN.UTF-8 "ORV NET网络参数配置工具_V1.20"

# The command-line tool as a Windows program against the simulator.
start=$(date +%s)
start_simulator "$tmp/sim.err" --modules 3 --port 0

cli_env=()  # extra environment of the CLI
cli() {  # expected exit code, then the CLI's arguments; output in $tmp/cli.out
  local expected=$1
  shift
  local code=0
  in_ns "${cli_env[@]}" "$WINE" "$WIN64/cli/nodewright-cli.exe" --adapter 1 --device-port "$sim_port" \
    --timeout-ms 300 "$@" >"$tmp/cli.out" 2>"$tmp/cli.err" || code=$?
  tr -d '\r' <"$tmp/cli.out" >"$tmp/cli.txt"
  [ "$code" -eq "$expected" ] ||
    fail "nodewright-cli $* exited $code, expected $expected: $(cat "$tmp/cli.txt" "$tmp/cli.err")"
}
expect_line() {  # a line the last CLI output must hold exactly
  grep -qxF -- "$1" "$tmp/cli.txt" || fail "nodewright-cli output lacks \"$1\": $(cat "$tmp/cli.txt")"
}
expect_text() {  # text the last CLI output must contain
  grep -qF -- "$1" "$tmp/cli.txt" || fail "nodewright-cli output lacks \"$1\": $(cat "$tmp/cli.txt")"
}

cli 0 adapters
expect_text "1.nwa$run"
[ "$(grep -c . "$tmp/cli.txt")" -eq 1 ] || fail "Wine lists more than the test adapter: $(cat "$tmp/cli.txt")"

cli 0 search
expect_line "Operation status:Search device completed!"
for n in 1 2 3; do expect_text "02:00:00:00:00:0$n"; done
[ "$(grep -c '02:00:00:00:00:0' "$tmp/cli.txt")" -eq 3 ] || fail "each module once: $(cat "$tmp/cli.txt")"

cli 0 --json get 02:00:00:00:00:02
expect_text '"status":"Operation status:Successfully obtained configuration"'

cli 0 set 02:00:00:00:00:02 --name "WINE SET" --port 4321 --target-ip 10.20.30.40
cli 0 --json get 02:00:00:00:00:02
expect_text '"name":"WINE SET"'
expect_text '"port":4321'
expect_text '"target_ip":"10.20.30.40"'

cli 0 reset 02:00:00:00:00:03
expect_line "Operation status:Reset successful!"

cli 1 get 02:00:00:00:00:09
expect_line "Operation status:"

cli 2 --local-port 0 search
[ ! -s "$tmp/cli.txt" ] || fail "a refused port printed on stdout: $(cat "$tmp/cli.txt")"
grep -qF -- '--local-port "0"' "$tmp/cli.err" || fail "the refused port is not named: $(cat "$tmp/cli.err")"

# The language follows the system's default language, which Wine takes from LC_ALL (LANG alone
# counts only where that Linux locale is installed).
cli_env=(LC_ALL=zh_CN.UTF-8)
cli 0 search
expect_line "操作状态:设备搜索完成!"
cli_env=()

echo "test-windows: nodewright-cli against nodewright-sim under Wine $(elapsed "$start") s"

# The web server as a Windows program: loopback only (no TLS in this build), its state in the
# prefix's %LOCALAPPDATA%, the page and the API fetched from Linux (Wine's sockets are the
# namespace's), a search against the simulator with the events it streams.
start=$(date +%s)
. scripts/lib/wine_web.sh
check_web
echo "test-windows: nodewright-web against nodewright-sim under Wine $(elapsed "$start") s"
echo "test-windows: all passed"
