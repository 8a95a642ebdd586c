#!/bin/bash
# Runs a command in a network namespace with nothing in it, where servers it starts
# can be reached by nobody; exits 77 (skipped) where that cannot be made.
set -euo pipefail
if ! unshare --net true 2>/dev/null; then
  echo "no network namespace to be had here (needs root): skipped"
  exit 77
fi
exec unshare --net -- "$@"
