#!/usr/bin/env bash
# The layers stay apart: no control identifier, caption or window type below the dialog
# presenter; the platform's socket headers only inside the socket wrapper; the command line
# implements no window. Any hit fails.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0

check() {  # what is wrong, git grep arguments...
  local what=$1
  shift
  local hits
  hits=$(git grep -n -I -E "$@" || true)
  if [ -n "$hits" ]; then
    printf 'layers: %s\n%s\n' "$what" "$hits" >&2
    status=1
  fi
}

check "controls, captions or windows below the presenter" \
  '\bIDC_|\bIDD_|\bIDM_|\bTextId\b|\bDialogView\b|MainWindow|ReportStatus|UseChinese' \
  -- src/protocol src/operations
check "socket headers outside the socket wrapper" \
  '#include <(winsock2|ws2tcpip|sys/socket|arpa/inet|netinet/in)\.h>|protocol/platform\.h' \
  -- src cli sim ':!src/protocol/platform.h' ':!src/host/adapters_linux.cpp' \
  ':!src/host/adapters_windows.h'
check "a window in the command line" 'DialogView|MainWindow|ControlText|PostToUiThread' -- cli
[ "$status" -eq 0 ] && echo "layers: clean"
exit "$status"
