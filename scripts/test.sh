#!/usr/bin/env bash
# `make test`: the main build, its tests and the quick gates, as scripts/check.sh runs them.
exec "$(dirname "$0")/check.sh" test
