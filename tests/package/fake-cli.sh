#!/usr/bin/env bash
# Stands in for a later nodewright-cli in the completion tests: its --help-all has subcommands
# and options the real one lacks today, and one adapter name holds a dot.
case "${1:-}" in
  --help-all) cat "$(dirname "$0")/future-help-all.txt" ;;
  adapters) printf '1.lo (127.0.0.1)\n2.veth0.5 (10.0.0.1)\n3.br-lan (0.0.0.0)\n' ;;
  *) exit 2 ;;
esac
