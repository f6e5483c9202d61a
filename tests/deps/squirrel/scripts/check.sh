#!/bin/bash
# Runs every conformance script through sqrun (known faults too) and lists the ones whose output
# differs from their .out file: check.sh [path/to/sqrun] (default: the native tree's).
set -u
here=$(dirname "$(readlink -f "$0")")
sqrun=${1:-$here/../../../../build/native/tests/deps/squirrel/scripts/sqrun}
cd "$here"
status=0
for nut in */*.nut; do
  if timeout 60 "$sqrun" "$nut" 2>&1 | cmp -s - "${nut%.nut}.out"; then
    echo "pass $nut"
  else
    echo "FAIL $nut"
    status=1
  fi
done
exit $status
