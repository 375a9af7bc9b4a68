#!/usr/bin/env bash
# Sets up the build tools, builds a Release binary and runs it on an example.
set -e
cd "$(dirname "$0")/.."
bash scripts/install-tools.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target qorvel
./build/qorvel examples/hello.dl
