#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and the demo need; skips what is present.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ make pkg-config ccache
  # core, command line and simulator
  libcli11-dev nlohmann-json3-dev
  # desktop tool
  qt6-base-dev libgl1-mesa-dev fonts-noto-cjk xvfb xauth
  # tests, sanitizers, fuzzing, static checks
  libgtest-dev libgmock-dev iproute2 clang libclang-rt-14-dev clang-tidy clang-format python3
  # Windows builds and their tests
  g++-mingw-w64-x86-64 g++-mingw-w64-i686 wine64
  # the Windows window under Wine: its caption, keys and screenshots on the virtual X server
  xdotool x11-utils
  # manual pages, Debian packages and their tests; librsvg2-bin renders the icon sizes
  help2man man-db dpkg-dev lintian bash-completion librsvg2-bin
  # the plan benchmark reads the tool's JSON and does its sums
  jq bc
  # the Ansible collection: its engine and linters (ansible-test sanity runs on Debian's pylint,
  # pycodestyle, voluptuous and yamllint), and sshd for the multi-site run
  ansible-core ansible-lint pylint python3-pycodestyle python3-voluptuous yamllint openssh-server
  # the web page: Boost.Beast and OpenSSL; its browser test drives chromium from node
  libboost1.81-dev libssl-dev chromium nodejs
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
