#!/usr/bin/env bash
# The Windows zips `make windows` writes: dist/nodewright-<version>-win64.zip and -win32.zip.
# Each unpacks into one folder holding exactly the programs of its build (nodewright.exe and
# nodewright-web.exe too once the build makes them), stripped and with their version resource, the README and the
# licence texts with Windows line ends. The 64-bit programs inside run under Wine: --version,
# --help-all, and bad usage, which sends nothing. The 32-bit ones are checked, not run.
# Uses build-win64 and build-win32 (test-windows.sh, before this gate, builds them).
set -euo pipefail
cd "$(dirname "$0")/.."
WIN64=${WIN64_BUILD:-build-win64}
WIN32=${WIN32_BUILD:-build-win32}

fail() { echo "test-zips: FAILED: $*" >&2; exit 1; }

WINE=$(command -v wine64 || echo /usr/lib/wine/wine64)
[ -x "$WINE" ] || fail "wine64 missing (scripts/install-deps.sh installs it)"
for build in "$WIN64" "$WIN32"; do
  [ -f "$build/CMakeCache.txt" ] || scripts/test-windows.sh --build-only
  cmake --build "$build" --target windows-zip >/dev/null
done

tmp=$(mktemp -d /tmp/nw-zips.XXXXXX)
cleanup() {
  WINEPREFIX="$tmp/prefix" "$(dirname "$WINE")/wineserver" -k 2>/dev/null || true
  rm -rf "$tmp" 2>/dev/null || { sleep 1 && rm -rf "$tmp"; }
}
trap cleanup EXIT

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$WIN64/CMakeCache.txt")

check_zip() {  # build dir, win64|win32, objdump, expected PE format
  local build=$1 arch=$2 objdump=$3 format=$4
  local name=nodewright-$version-$arch zip=dist/nodewright-$version-$arch.zip
  [ -f "$zip" ] || fail "$zip was not written"
  mkdir -p "$tmp/$arch"
  unzip -q "$zip" -d "$tmp/$arch" || fail "$zip does not unpack"
  local dir=$tmp/$arch/$name
  [ "$(ls "$tmp/$arch")" = "$name" ] || fail "$zip does not unpack into one folder $name"

  local programs=(nodewright-cli.exe nodewright-sim.exe)
  local exe
  for exe in nodewright.exe nodewright-web.exe; do
    if [ -n "$(find "$build" -name "$exe" -not -path '*/zip/*')" ]; then programs+=("$exe"); fi
  done
  local expected actual
  expected=$(printf '%s\n' "${programs[@]}" README.txt LICENSE.txt licences/GPL-3.txt \
    licences/THIRD-PARTY-NOTICES.txt licences/gcc-runtime-libraries.txt \
    licences/mingw-w64-runtime.txt | sort)
  actual=$(cd "$dir" && find . -type f | sed 's|^\./||' | sort)
  [ "$actual" = "$expected" ] || fail "$zip holds:"$'\n'"$actual"$'\n'"expected:"$'\n'"$expected"

  for exe in "${programs[@]}"; do
    "$objdump" -f "$dir/$exe" | grep -q "file format $format" || fail "$arch/$exe is not $format"
    ! "$objdump" -h "$dir/$exe" | grep -q '\.debug' || fail "$arch/$exe is not stripped"
    strings -el "$dir/$exe" | grep -A1 -x FileVersion | grep -qxE "${version//./\\.}(\\.0)?" ||
      fail "$arch/$exe has no version resource with FileVersion $version"
  done
  for text in "$dir"/*.txt "$dir"/licences/*.txt; do
    [ "$(grep -c $'\r$' "$text")" -eq "$(wc -l <"$text")" ] ||
      fail "${text#"$dir"/} has lines without Windows line ends"
  done
  grep -q "^Nodewright $version for Windows ($arch)" "$dir/README.txt" ||
    fail "$arch/README.txt does not name version $version and $arch"
  echo "test-zips: $zip: ${programs[*]}, $(du -k "$zip" | cut -f1) KiB"
}
check_zip "$WIN64" win64 x86_64-w64-mingw32-objdump pei-x86-64
check_zip "$WIN32" win32 i686-w64-mingw32-objdump pei-i386

# The 64-bit programs as a user starts them from the unpacked folder, each in a network namespace
# of its own that has no adapter but a loopback that is down: nothing they do can reach a network.
isolated=(unshare --net --)
[ "$(id -u)" -eq 0 ] || isolated=(unshare --map-root-user --net --)
export WINEPREFIX=$tmp/prefix WINEDEBUG=-all
# One persistent server for every run below: by default it exits a few seconds after its last
# client, and a program started just then gets "recvmsg: Connection reset by peer".
mkdir -p "$WINEPREFIX"
"${isolated[@]}" "$(dirname "$WINE")/wineserver" -p || fail "cannot start wineserver"
"${isolated[@]}" "$WINE" wineboot -i >"$tmp/wineboot.log" 2>&1 || fail "Wine cannot start: $(cat "$tmp/wineboot.log")"
dir=$tmp/win64/nodewright-$version-win64
run() {  # expected exit code, program, arguments; output in $out
  local expected=$1 code=0
  shift
  out=$(cd "$dir" && "${isolated[@]}" "$WINE" "$@" 2>&1 | tr -d '\r') || code=$?
  [ "$code" -eq "$expected" ] || fail "$* under Wine exited $code, expected $expected: $out"
}
run 0 nodewright-cli.exe --version
[ "$out" = "nodewright-cli $version" ] || fail "nodewright-cli.exe --version printed \"$out\""
run 0 nodewright-sim.exe --version
[ "$out" = "nodewright-sim $version" ] || fail "nodewright-sim.exe --version printed \"$out\""
run 0 nodewright-cli.exe --help-all
grep -q '^Arguments of set:' <<<"$out" || fail "nodewright-cli.exe --help-all: $out"
run 2 nodewright-cli.exe get not-a-mac
grep -q 'MAC "not-a-mac"' <<<"$out" || fail "nodewright-cli.exe with a bad MAC: $out"
run 0 nodewright-web.exe --version
[ "$out" = "nodewright-web $version" ] || fail "nodewright-web.exe --version printed \"$out\""
run 2 nodewright-web.exe --listen 0.0.0.0:8080
grep -q 'not loopback' <<<"$out" || fail "nodewright-web.exe beyond loopback: $out"
echo "test-zips: the 64-bit programs from the zip run under Wine"
echo "test-zips: all passed"
