# The window program under Wine on the virtual X server, as a user starts it. Sourced by
# scripts/test-windows.sh, whose variables (tmp, display, WINE, WIN64, window_shots) and
# functions (in_ns, fail, start_simulator, stop_simulator) it uses.

# The visible X window whose name ends with the version in the caption, or nothing.
window_id() {
  { DISPLAY=$display xdotool search --onlyvisible --name '_V1\.20$' 2>/dev/null || true; } | head -n1
}

# The window's caption as the X server holds it (UTF-8).
window_caption() {
  DISPLAY=$display LC_ALL=C.UTF-8 xprop -id "$1" _NET_WM_NAME |
    sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p'
}

# Cuts the window out of the screen file of Xvfb into a PNG.
window_screenshot() {  # window id, PNG file
  local geometry x y w h
  geometry=$(DISPLAY=$display xwininfo -id "$1")
  x=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$geometry")
  y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$geometry")
  w=$(sed -n 's/^ *Width: *//p' <<<"$geometry")
  h=$(sed -n 's/^ *Height: *//p' <<<"$geometry")
  python3 scripts/lib/xwd_to_png.py "$tmp/Xvfb_screen0" "$2" "$x" "$y" "$w" "$h"
}

search_requests() {  # simulator log
  grep -c 'search request' "$1" || true
}

# Starts nodewright.exe in the locale's language, reads its caption from the X server, presses
# Enter at once (the focus is on SEARCH MODULE: one search request), takes a picture once the
# search has ended, presses Enter again (the focus is back: a second search) and closes the
# window with Esc.
check_window() {  # tag, LC_ALL, expected caption
  local tag=$1 locale=$2 expected=$3 id="" pid started caption log traces expected_traces
  log="$tmp/sim-$tag.err"
  command -v xdotool >/dev/null || fail "xdotool missing (scripts/install-deps.sh installs it)"
  start_simulator "$log" --modules 3 --port 50000 --verbose
  started=$(date +%s%N)
  in_ns env LC_ALL="$locale" WINEDEBUG=-all,+debugstr "$WINE" "$WIN64/src/win32/nodewright.exe" \
    >"$tmp/window-$tag.out" 2>&1 &
  pid=$!
  for _ in $(seq 600); do
    id=$(window_id)
    [ -n "$id" ] && break
    kill -0 "$pid" 2>/dev/null || fail "nodewright.exe ($locale) ended: $(cat "$tmp/window-$tag.out")"
    sleep 0.1
  done
  [ -n "$id" ] || fail "nodewright.exe ($locale) showed no window within 60 s"
  echo "test-windows: nodewright.exe ($locale) window up after $((($(date +%s%N) - started) / 1000000)) ms"
  caption=$(window_caption "$id")
  [ "$caption" = "$expected" ] || fail "window caption \"$caption\", expected \"$expected\""

  DISPLAY=$display timeout 10 xdotool windowfocus --sync "$id" ||
    fail "the window ($locale) did not take the keyboard focus"
  DISPLAY=$display xdotool key Return
  for _ in $(seq 100); do
    [ "$(search_requests "$log")" -ge 1 ] && break
    sleep 0.1
  done
  [ "$(search_requests "$log")" -ge 1 ] || fail "Enter after start sent no search request ($locale)"
  sleep 5  # the search ends four receive timeouts after the last answer
  [ "$(search_requests "$log")" -eq 1 ] ||
    fail "Enter after start sent $(search_requests "$log") search requests, expected one"
  DISPLAY=$display xdotool mousemove 1279 1023  # the pointer out of the picture
  window_screenshot "$id" "$window_shots/nodewright-$tag.png"
  echo "test-windows: $window_shots/nodewright-$tag.png"

  # The search disabled the focused button; once it ended the focus went back to it: Enter
  # searches again, and Esc closes the window, with no click in between.
  DISPLAY=$display xdotool key Return
  for _ in $(seq 100); do
    [ "$(search_requests "$log")" -ge 2 ] && break
    sleep 0.1
  done
  [ "$(search_requests "$log")" -eq 2 ] ||
    fail "Enter after a search sent $(search_requests "$log") search requests in all, expected two ($locale)"
  sleep 5
  DISPLAY=$display xdotool key Escape
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "Esc after a search did not close the window ($locale)"
  wait "$pid" || fail "nodewright.exe ($locale) exited with an error"
  # Its debug traces, as a debugger sees them: start-up and initialisation in order, the bind.
  traces=$(sed -n 's/.*OutputDebugStringA "\(.*\)"$/\1/p' "$tmp/window-$tag.out" | tr -d '\r')
  expected_traces='InitInstance.\n
InitInstance2.\n
InitInstance3.\n
OnInitDialog.\n
OnInitDialog end.\n'
  [ "$(head -n5 <<<"$traces")" = "$expected_traces" ] ||
    fail "nodewright.exe ($locale) traced:"$'\n'"$traces"
  grep -q '^ip:' <<<"$traces" || fail "nodewright.exe ($locale) traced no bind line: $traces"
  stop_simulator
}
