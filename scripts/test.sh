#!/usr/bin/env bash
# Builds everything (program, unit tests, test libraries) and runs all tests.
set -e
cd "$(dirname "$0")/.."
bash scripts/install-tools.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)"
cd build
ctest --output-on-failure -j"$(nproc)"
