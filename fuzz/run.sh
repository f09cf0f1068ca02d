#!/usr/bin/env bash
# Runs one fuzz target for a while, with its dictionary and seeds, and keeps what it learns.
#   fuzz/run.sh TARGET SECONDS [JOBS]
#   TARGET: one of those fuzz/CMakeLists.txt adds, with the dictionary it names there
# Builds the fuzz tree first. New inputs collect in build/fuzz/corpus-long/TARGET (kept between
# runs); an input that breaks a property is written to build/fuzz/findings/TARGET/ and the run
# stops. Keep each finding, once mended, as a test of the normal suite named after what it
# shows, and as a seed fuzz/corpus/TARGET/regression-WHAT.
set -euo pipefail
cd "$(dirname "$0")/.."
# "NAME DICTIONARY" for each target, as fuzz/CMakeLists.txt adds it.
targets() { sed -n 's/^carvemontrix_add_fuzzer(\([a-z0-9_]*\) \([a-z0-9_.]*\))$/\1 \2/p' fuzz/CMakeLists.txt; }
if [ $# -lt 2 ]; then
  sed -n '3,4p' "$0" >&2
  echo "targets: $(targets | cut -d' ' -f1 | tr '\n' ' ')" >&2
  exit 2
fi
target=$1
seconds=$2
jobs=${3:-1}
dict=$(targets | awk -v target="$target" '$1 == target { print $2 }')
if [ -z "$dict" ]; then
  echo "run.sh: unknown target $target; targets: $(targets | cut -d' ' -f1 | tr '\n' ' ')" >&2
  exit 2
fi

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
