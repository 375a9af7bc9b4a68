#!/usr/bin/env bash
# Line coverage reached by a fuzz target's corpus:
#   fuzz/coverage.sh parser|pipeline|sql|plan|diag [SOURCE-FOLDER...]
# Builds the targets once more with clang's source-based coverage into
# build-fuzz-cov/, replays fuzz/corpus/<target> once (each input in a child, as
# when fuzzing) and prints llvm-cov's summary of the given folders (default:
# all of src/). Needs the Debian package clang (llvm-cov, llvm-profdata).
set -e
cd "$(dirname "$0")/.."
target=${1:?usage: coverage.sh parser|pipeline|sql|plan|diag [source-folder...]}
shift
[ $# -gt 0 ] || set -- src
CC=clang CXX=clang++ cmake -S . -B build-fuzz-cov -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQORVEL_FUZZ=ON -DBUILD_TESTING=OFF \
  -DCMAKE_CXX_FLAGS="-fprofile-instr-generate -fcoverage-mapping" \
  -DCMAKE_C_FLAGS="-fprofile-instr-generate -fcoverage-mapping" \
  -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate" >/dev/null
cmake --build build-fuzz-cov -j"${JOBS:-4}" --target fuzz_$target >/dev/null
profiles=$(mktemp -d)
trap 'rm -rf "$profiles"' EXIT
# %m merges the counts of the parent and of every child into one pool file.
LLVM_PROFILE_FILE="$profiles/$target-%m.profraw" \
  build-fuzz-cov/fuzz/fuzz_$target -runs=0 -detect_leaks=0 fuzz/corpus/$target >/dev/null 2>&1 || true
llvm-profdata merge -sparse "$profiles"/*.profraw -o "$profiles/$target.profdata"
# One line a folder: regions, functions, lines and branches covered.
for folder in "$@"; do
  printf '%s: ' "$folder"
  llvm-cov report build-fuzz-cov/fuzz/fuzz_$target -instr-profile="$profiles/$target.profdata" \
    -ignore-filename-regex='(build-fuzz-cov|fuzz/|/usr/)' "$folder" | tail -n 1
done
