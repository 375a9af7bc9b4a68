#!/usr/bin/env bash
# Builds everything (program, unit tests, test libraries) and runs all tests;
# then builds the Debug program with the address and undefined-behaviour
# sanitizers and runs the end-to-end cases against it (a sanitizer report
# changes a case's output or status, so it fails the run). The unit tests run
# only in the Release build, to keep the whole run short: once under CTest and
# once as one process.
set -e
cd "$(dirname "$0")/.."
bash scripts/install-tools.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)"
(cd build && ctest --output-on-failure -j"$(nproc)")

# The unit tests once more as one process. CTest runs every test in a process
# of its own and so cannot see the process-wide state (tables, settings) that
# one test leaves to the next; a test that left a large ground-atom table
# behind once made the whole binary crawl. It takes well under a minute; a run
# still going after five minutes counts as a hang and fails.
status=0
timeout --kill-after=10 300 build/tests/unit_tests --gtest_brief=1 </dev/null || status=$?
if [ "$status" -ne 0 ]; then
  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    echo "unit tests as one process: no end after 300 seconds (hang)" >&2
  else
    echo "unit tests as one process: failed (status $status)" >&2
  fi
  exit 1
fi

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DQORVEL_SANITIZE=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-asan -j"$(nproc)" --target qorvel
find tests/e2e/cases -name '*.case' | sort |
  xargs -P"$(nproc)" -n 4 python3 tests/e2e/run_cases.py --qorvel build-asan/qorvel --libdir build/tests/libs
