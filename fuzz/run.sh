#!/usr/bin/env bash
# Runs one fuzz target for a while, with its dictionary and seeds, and keeps what it learns.
#   fuzz/run.sh TARGET SECONDS [JOBS]
#   TARGET: clean_html_page, clean_web_archive, base64_body_codec or mime_walker
# Builds the fuzz tree first. New inputs collect in build/fuzz/corpus-long/TARGET (kept between
# runs); an input that breaks a property is written to build/fuzz/findings/TARGET/ and the run
# stops. Keep each finding as a regression test (tests/engine/regression_test.cpp) once mended.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 2 ]; then
  sed -n '3,4p' "$0" >&2
  exit 2
fi
target=$1
seconds=$2
jobs=${3:-1}
case "$target" in
  clean_html_page) dict=html.dict ;;
  clean_web_archive) dict=mht.dict ;;
  base64_body_codec) dict=base64.dict ;;
  mime_walker) dict=mht.dict ;;
  *) echo "run.sh: unknown target $target" >&2; exit 2 ;;
esac

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${target}_fuzzer" -j "$(nproc)" >/dev/null
corpus=build/fuzz/corpus-long/$target
findings=build/fuzz/findings/$target
mkdir -p "$corpus" "$findings"
parallel=()
# Several jobs share the corpus; each writes its log to fuzz-N.log in the current folder.
[ "$jobs" -gt 1 ] && parallel=(-jobs="$jobs" -workers="$jobs")
exec "build/fuzz/fuzz/${target}_fuzzer" -max_total_time="$seconds" -max_len=65536 \
  -dict="fuzz/$dict" -artifact_prefix="$findings/" -print_final_stats=1 \
  "${parallel[@]}" "$corpus" "fuzz/corpus/$target"
