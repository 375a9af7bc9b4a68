#!/usr/bin/env bash
# Builds everything (program, unit tests, test libraries) and runs all tests;
# then builds the Debug program with the address and undefined-behaviour
# sanitizers and runs the end-to-end cases against it (a sanitizer report
# changes a case's output or status, so it fails the run). The unit tests run
# only in the Release build, to keep the whole run short.
set -e
cd "$(dirname "$0")/.."
bash scripts/install-tools.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)"
(cd build && ctest --output-on-failure -j"$(nproc)")

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DQORVEL_SANITIZE=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-asan -j"$(nproc)" --target qorvel
find tests/e2e/cases -name '*.case' | sort |
  xargs -P"$(nproc)" -n 4 python3 tests/e2e/run_cases.py --qorvel build-asan/qorvel --libdir build/tests/libs
