#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz_parser, fuzz_pipeline, fuzz_sql, fuzz_plan, fuzz_diag) with clang under
# the address and undefined-behaviour sanitizers into build-fuzz/.
# Needs the Debian package clang.
set -e
cd "$(dirname "$0")/.."
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQORVEL_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-fuzz -j"${JOBS:-4}" --target fuzz_parser fuzz_pipeline fuzz_sql fuzz_plan fuzz_diag
