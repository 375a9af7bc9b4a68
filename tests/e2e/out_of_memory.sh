#!/usr/bin/env bash
# A run that exhausts its memory ends with the out-of-memory message and
# status 12, not with an abort. Usage: out_of_memory.sh QORVEL
set -u
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf '#maxint=3000. d(0..3000). p(X,Y,Z) :- d(X), d(Y), d(Z).\n' > "$dir/p.dl"
err=$( (ulimit -c 0; ulimit -v 400000; exec "$1" -silent "$dir/p.dl" </dev/null >/dev/null) 2>&1 )
status=$?
if [ "$status" != 12 ] || [ "$err" != "Error: out of memory." ]; then
  echo "expected status 12 and the out-of-memory message, got status $status: $err"
  exit 1
fi
