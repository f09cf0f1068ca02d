#!/usr/bin/env bash
# The labelled census against the dry run it rides on: the test suite's infected shop and blog
# sites (tests/support/infected_sites.cpp) grown to about 210 MB (70,000 pages) on /dev/shm,
# `-r -n --quiet` with and without `--census`, with one job and with JOBS (default 8), by
# hyperfine. The goal: the census within 1.5 times the dry run.
# Usage: bench/census_labels.sh [JOBS] (after a build of the linux preset; WORK=folder puts the
# tree elsewhere than in a new folder on /dev/shm).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${1:-8}"
cli="$root/build/linux/bin/carvemontrix-cli"
[ -x "$cli" ] || { echo "census_labels.sh: build the linux preset first" >&2; exit 2; }
command -v hyperfine >/dev/null || { echo "census_labels.sh: needs hyperfine" >&2; exit 2; }

work="${WORK:-$(mktemp -d /dev/shm/carvemontrix-census.XXXXXX)}"
trap 'rm -rf "$work"' EXIT
c++ -std=c++20 -O2 -I"$root" -o "$work/infected_tree" "$root/bench/infected_tree.cpp" \
  "$root/tests/support/infected_sites.cpp"
"$work/infected_tree" "$work/tree" 40000 30000
du -sh "$work/tree"
cd "$work/tree"
for j in 1 "$jobs"; do
  hyperfine -w 1 -r 5 -N "$cli -r -n --quiet -j $j shop blog" \
    "$cli -r -n --quiet -j $j --census shop blog"
done
