#!/usr/bin/env bash
# Runs one fuzz target on one core:
#   fuzz/run.sh parser|pipeline|sql|plan|diag [SECONDS] [libFuzzer flags...]
# Seeds come from the end-to-end cases (fuzz/seeds.py); the growing corpus is
# kept in fuzz/corpus/<target> and findings in fuzz/findings/<target>.
set -e
cd "$(dirname "$0")"
target=${1:?usage: run.sh parser|pipeline|sql|plan|diag [seconds] [flags...]}
seconds=${2:-1800}
shift $(( $# >= 2 ? 2 : 1 ))
bin=../build-fuzz/fuzz/fuzz_$target
[ -x "$bin" ] || bash build.sh
case $target in
  parser|pipeline) dict=qorvel.dict; seedtarget=pipeline ;;
  *) dict=$target.dict; seedtarget=$target ;;
esac
mkdir -p corpus/$target findings/$target seeds/$seedtarget
python3 seeds.py ../tests/e2e/cases seeds/$seedtarget $seedtarget >/dev/null
exec "$bin" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -dict=$dict \
  -max_len=2048 -detect_leaks=0 -print_final_stats=1 -artifact_prefix=findings/$target/ "$@" \
  corpus/$target seeds/$seedtarget
