#!/usr/bin/env bash
# The Debian packages from a clean state: `make package` builds them; lintian finds no error and
# no warning; they hold what they should; apt-get installs them without pulling in anything
# else; the installed programs answer, `man -w` finds their pages and bash completes from the
# installed completion; purging them leaves nothing behind. Run by `make package` and by
# `make check` (after the main tree's tests, whose programs the packages hold). Installing
# needs root.
set -euo pipefail
cd "$(dirname "$0")/.."
DIST=${DIST:-dist}
. scripts/lib/trees.sh
export BUILD DIST
packages=(nodewright-cli nodewright)

fail() { echo "gate-package: FAILED: $*" >&2; exit 1; }
step() { echo "gate-package: $*"; }

scripts/install-deps.sh

start=$(date +%s)
rm -f "$DIST"/nodewright_*.deb "$DIST"/nodewright-cli_*.deb
scripts/package.sh
step "packages built in $(($(date +%s) - start)) s"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
arch=$(dpkg --print-architecture)
declare -A deb=([nodewright-cli]=$DIST/nodewright-cli_${version}_$arch.deb
                [nodewright]=$DIST/nodewright_${version}_$arch.deb)
for p in "${packages[@]}"; do [ -f "${deb[$p]}" ] || fail "${deb[$p]} was not built"; done

# lintian: its output is shown; an error or a warning fails.
lintian --fail-on error,warning --display-info "${deb[@]}" 2>&1 | grep -v 'root privileges' ||
  [ "${PIPESTATUS[0]}" -eq 0 ] || fail "lintian"
step "lintian: no error, no warning"

# What each package holds.
files_of() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }'; }
dirs_of() { dpkg-deb -c "$1" | awk '$1 ~ /^d/ { sub(/^\./, "", $6); sub(/\/$/, "", $6); print $6 }'; }
expect_files() {  # package, paths
  local p=$1 listing
  shift
  listing=$(files_of "${deb[$p]}")
  for f in "$@"; do grep -qxF "$f" <<<"$listing" || fail "$p lacks $f"; done
}
expect_files nodewright-cli /usr/bin/nodewright-cli /usr/bin/nodewright-sim \
  /usr/share/man/man1/nodewright-cli.1.gz /usr/share/man/man1/nodewright-sim.1.gz \
  /usr/share/bash-completion/completions/nodewright-cli \
  /usr/share/doc/nodewright-cli/copyright /usr/share/doc/nodewright-cli/changelog.gz
icons=()
for size in 16 22 24 32 48 64 128 256; do
  icons+=(/usr/share/icons/hicolor/${size}x$size/apps/nodewright.png)
done
expect_files nodewright /usr/bin/nodewright /usr/share/man/man1/nodewright.1.gz \
  /usr/share/applications/nodewright.desktop /usr/share/metainfo/nodewright.metainfo.xml \
  /usr/share/icons/hicolor/scalable/apps/nodewright.svg "${icons[@]}" \
  /usr/share/doc/nodewright/copyright /usr/share/doc/nodewright/changelog.gz
if dpkg-deb -f "${deb[nodewright-cli]}" Depends | grep -qi qt; then
  fail "nodewright-cli depends on Qt: $(dpkg-deb -f "${deb[nodewright-cli]}" Depends)"
fi
dpkg-deb -f "${deb[nodewright]}" Depends | grep -q libqt6widgets6 ||
  fail "nodewright does not depend on the Qt widgets library"

if [ "$(id -u)" -ne 0 ]; then
  echo "gate-package: packages built and checked; SKIPPED installing them: packages needs root (CI runs as root)"
  exit 0
fi
for p in "${packages[@]}"; do
  if dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null | grep -qv '^not-installed$'; then
    fail "$p is on this machine already: remove it first (apt-get purge $p)"
  fi
done

# A clean state: no file of the packages on the machine yet. Directories that appear with the
# packages must go with them.
all_files=$(for p in "${packages[@]}"; do files_of "${deb[$p]}"; done)
while read -r f; do [ ! -e "$f" ] || fail "$f is on the machine before installing"; done <<<"$all_files"
new_dirs=$(for p in "${packages[@]}"; do dirs_of "${deb[$p]}"; done | sort -u |
  while read -r d; do [ -e "$d" ] || echo "$d"; done)

# Installing pulls in nothing else.
installs=$(apt-get install -s --no-install-recommends "./${deb[nodewright-cli]}" "./${deb[nodewright]}" |
  awk '/^Inst / { print $2 }' | sort | tr '\n' ' ')
[ "$installs" = "nodewright nodewright-cli " ] ||
  fail "installing would also install: $installs(scripts/install-deps.sh installs what the packages need)"

apt_get() { apt-get -y -q -o DPkg::Lock::Timeout=300 "$@"; }
purge() { apt_get purge "${packages[@]}" >/dev/null 2>&1 || true; }
trap purge EXIT
apt_get install --no-install-recommends "./${deb[nodewright-cli]}" "./${deb[nodewright]}" >/dev/null
step "installed: $(dpkg-query -W -f='${Package} ${Version} ${Installed-Size} KiB, ' "${packages[@]}")"

# The installed programs.
expect_output() {  # expected text (a grep -E pattern for one line), command...
  local pattern=$1 out
  shift
  out=$("$@" 2>&1) || fail "$* exited $?: $out"
  grep -qE -- "$pattern" <<<"$out" || fail "$* printed \"$out\", no line like \"$pattern\""
}
expect_output "^nodewright-cli $version\$" nodewright-cli --version
expect_output "^nodewright-sim $version\$" nodewright-sim --version
expect_output "^nodewright $version\$" env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM nodewright --version
expect_output '^[0-9]+\.lo \(127\.0\.0\.1\)$' nodewright-cli adapters
for page in nodewright-cli nodewright-sim nodewright; do
  expect_output "^/usr/share/man/man1/$page\.1\.gz\$" man -w "$page"
done
expect_output '^ +set MAC \[OPTIONS\]' env MANWIDTH=100 man -P cat nodewright-cli
expect_output '^ +Arguments of set:' env MANWIDTH=100 man -P cat nodewright-cli
step "installed programs answer --version, adapters lists lo, man finds the three pages"

# bash, as a user types: the completion comes from the installed file.
tab() { tests/package/tab_completion.py "$@"; }
expect_output '^LINE:nodewright-cli search$' tab 'nodewright-cli sea' 1
expect_output '^search +set *$' tab 'nodewright-cli se' 2
expect_output '^LINE:nodewright-cli --adapter lo$' tab 'nodewright-cli --adapter l' 1
expect_output '^LINE:nodewright-cli set 02:00:00:00:00:01 --target-port$' \
  tab 'nodewright-cli set 02:00:00:00:00:01 --target-p' 1
step "bash completes from the installed completion"

# Removing leaves nothing behind.
apt_get purge "${packages[@]}" >/dev/null
trap - EXIT
for p in "${packages[@]}"; do
  if dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null | grep -qv '^not-installed$'; then
    fail "dpkg still knows $p after purging"
  fi
  ! compgen -G "/var/lib/dpkg/info/$p.*" >/dev/null || fail "/var/lib/dpkg/info/$p.* left"
done
while read -r f; do [ ! -e "$f" ] || fail "$f left after purging"; done <<<"$all_files"
while read -r d; do [ -z "$d" ] || [ ! -e "$d" ] || fail "directory $d left after purging"; done <<<"$new_dirs"
step "purged: no file, directory or dpkg record left"
for p in "${packages[@]}"; do step "$(basename "${deb[$p]}"): $(du -k "${deb[$p]}" | cut -f1) KiB"; done
echo "gate-package: all passed"
