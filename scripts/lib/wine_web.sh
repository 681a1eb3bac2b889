# nodewright-web.exe under Wine, in the test's network namespace. Sourced by
# scripts/test-windows.sh, whose variables (tmp, ns, WINE, WIN64, sim_port) and functions (in_ns,
# fail) it uses; the simulator with its three modules is running.

web_exe() { echo "$WIN64/web/nodewright-web.exe"; }
web_pid=""

stop_web() {
  if [ -n "$web_pid" ]; then
    kill "$web_pid" 2>/dev/null || true
    wait "$web_pid" 2>/dev/null || true  # ended by the signal: not a failure
  fi
  web_pid=""
}

# HTTP status of a request from Linux to the server; the body in $tmp/web.body.
web_status() {  # curl arguments...
  ip netns exec "$ns" curl -sS --max-time 20 -o "$tmp/web.body" -w '%{http_code}' "$@" ||
    echo "curl-failed"
}

# Options the Windows build cannot honour: one line on stderr, exit 2, nothing served.
check_web_refusals() {
  local args words code
  for args in "--listen 0.0.0.0:0" "--listen 10.0.0.1:8443" "--listen [::]:0" \
    "--tls-self-signed" "--tls-cert c.pem --tls-key k.pem"; do
    read -ra words <<<"$args"
    code=0
    in_ns "$WINE" "$(web_exe)" "${words[@]}" >"$tmp/web.out" 2>"$tmp/web.err" </dev/null || code=$?
    tr -d '\r' <"$tmp/web.err" >"$tmp/web.errtxt"
    [ "$code" -eq 2 ] || fail "nodewright-web $args exited $code, expected 2: $(cat "$tmp/web.errtxt")"
    [ "$(wc -l <"$tmp/web.errtxt")" -eq 1 ] && grep -q '^nodewright-web: .*TLS' "$tmp/web.errtxt" ||
      fail "nodewright-web $args: not one line about TLS: $(cat "$tmp/web.errtxt")"
    [ ! -s "$tmp/web.out" ] || fail "nodewright-web $args printed: $(cat "$tmp/web.out")"
  done
}

# A token made offline: printed once, stored as SHA-256 of salt and secret in hex (the same as
# the Linux build stores), in the default state folder, %LOCALAPPDATA%\nodewright-web.
make_web_token() {  # sets web_token
  in_ns "$WINE" "$(web_exe)" token add wine-tester --role viewer >"$tmp/web.out" 2>"$tmp/web.err" ||
    fail "nodewright-web token add: $(cat "$tmp/web.err")"
  web_token=$(tr -d '\r' <"$tmp/web.out" | tail -n1)
  [[ $web_token == nwt_* ]] || fail "token add printed no token: $(cat "$tmp/web.out")"
  local store salt hash
  store=$(find "$tmp/prefix/drive_c/users" -path '*/AppData/Local/nodewright-web/tokens.json')
  [ -n "$store" ] || fail "no tokens.json under %LOCALAPPDATA%\\nodewright-web"
  salt=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))[0]["salt"])' "$store")
  hash=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))[0]["hash"])' "$store")
  [ "$(printf '%s%s' "$salt" "$web_token" | sha256sum | cut -d' ' -f1)" = "$hash" ] ||
    fail "the stored hash is not SHA-256 of salt and token"
}

start_web() {  # sets web_url and web_pid
  local ready
  rm -f "$tmp/web.fifo"
  mkfifo "$tmp/web.fifo"
  in_ns "$WINE" "$(web_exe)" --listen 127.0.0.1:0 --adapter 1 --device-port "$sim_port" \
    --timeout-ms 300 >"$tmp/web.fifo" 2>"$tmp/web.log" &
  web_pid=$!
  exec {web_fd}<"$tmp/web.fifo"
  read -r -t 60 ready <&"$web_fd" || fail "nodewright-web printed no ready line: $(cat "$tmp/web.log")"
  ready=${ready%$'\r'}
  [[ $ready == "OK url=http://127.0.0.1:"* ]] || fail "nodewright-web did not start: $ready"
  web_url=${ready#OK url=}
  web_url=${web_url%% *}
}

check_web() {
  check_web_refusals
  make_web_token
  start_web
  local auth=(-H "Authorization: Bearer $web_token") code

  code=$(web_status "$web_url")
  [ "$code" = 200 ] && grep -qi '<html' "$tmp/web.body" || fail "the page: $code"
  code=$(web_status "${web_url}api/v1/session")
  [ "$code" = 401 ] || fail "the API without a token answered $code, expected 401"
  code=$(web_status -H "Authorization: Bearer nwt_0000" "${web_url}api/v1/session")
  [ "$code" = 401 ] || fail "the API with a wrong token answered $code, expected 401"
  code=$(web_status "${auth[@]}" "${web_url}api/v1/session")
  [ "$code" = 200 ] && grep -q '"wine-tester"' "$tmp/web.body" ||
    fail "the API with the token answered $code: $(cat "$tmp/web.body")"

  # A search: its answer lists the three modules, and an event stream open meanwhile sees them.
  ip netns exec "$ns" curl -sN --max-time 15 "${auth[@]}" "${web_url}api/v1/events" \
    >"$tmp/web.events" 2>/dev/null &
  local events_pid=$!
  for _ in $(seq 50); do grep -q '^retry:' "$tmp/web.events" 2>/dev/null && break; sleep 0.1; done
  code=$(web_status "${auth[@]}" -X POST "${web_url}api/v1/search")
  [ "$code" = 200 ] || fail "the search answered $code: $(cat "$tmp/web.body")"
  for n in 1 2 3; do
    grep -q "02:00:00:00:00:0$n" "$tmp/web.body" || fail "the search lacks module $n: $(cat "$tmp/web.body")"
  done
  for _ in $(seq 50); do grep -q '^event: end' "$tmp/web.events" && break; sleep 0.1; done
  kill "$events_pid" 2>/dev/null
  wait "$events_pid" 2>/dev/null || true
  grep -q '^event: rows' "$tmp/web.events" && grep -q '^event: end' "$tmp/web.events" ||
    fail "the event stream lacks the search's rows or end: $(cat "$tmp/web.events")"
  stop_web
  exec {web_fd}<&-
}
