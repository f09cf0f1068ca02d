#!/usr/bin/env bash
# carvemontrix-cli against its floors, with hyperfine, on a tree of PAGES pages of 30 KB each
# (default 10000) in nested folders, a fresh copy for every run:
#   - `cp -r` of the same tree: the cleaner with --no-sync should stay within 3x of it;
#   - the same loop as below without flushing (write_fsync_rename --no-sync): what replacing
#     every file costs on this file system at all, on one core, beyond what `cp -r` pays (on a
#     mount with `discard` every replaced file's blocks are given back to the disk);
#   - a bare loop that rewrites every file safely (write, fsync, rename, one after the other,
#     bench/write_fsync_rename.c): the cleaner by default should stay within 1.5x of it.
# Prints files/s of each and the two ratios. Usage: bench/cli_bench.sh [PAGES] (after a build of
# the linux preset; WORK=folder puts the trees elsewhere than in a new temporary folder).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
pages="${1:-10000}"
cli="$root/build/linux/bin/carvemontrix-cli"
[ -x "$cli" ] || { echo "cli_bench.sh: build the linux preset first" >&2; exit 2; }
command -v hyperfine >/dev/null || { echo "cli_bench.sh: needs hyperfine" >&2; exit 2; }

work="${WORK:-$(mktemp -d "${TMPDIR:-/tmp}/carvemontrix-bench.XXXXXX")}"
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/write_fsync_rename" "$root/bench/write_fsync_rename.c"

# The tree: 100 folders of pages, a few infected fragments in each 30 KB page.
python3 - "$work/source" "$pages" <<'PY'
import os, sys
root, pages = sys.argv[1], int(sys.argv[2])
body = ("<p>Fresh bread every morning from the stone oven, rye and wheat and spelt.</p>\n" * 390)
infected = ("<html><head><title>Page</title><script>document.write('x')</script></head><body>\n"
            + body + '<iframe src="http://evil.example.net/" width=1></iframe>\n'
            + '<a href="http://www.example.com/">home</a></body></html>\n')
for i in range(pages):
    folder = os.path.join(root, "section%02d" % (i % 100), "www.example.com" if i % 3 == 0 else "pages")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "page%05d.html" % i), "w") as f:
        f.write(infected[:30 * 1024] if len(infected) > 30 * 1024 else infected)
PY
bytes=$(du -sb "$work/source" | cut -f1)
echo "== $pages pages, $((bytes / 1024 / 1024)) MiB, $(nproc) processors"

fresh="rm -rf '$work/tree' && cp -r '$work/source' '$work/tree' && sync"
(cd "$work/source" && find . -type f -name '*.html' | sed "s|^\.|$work/tree|") >"$work/list"
hyperfine --warmup 1 --runs "${RUNS:-5}" --export-json "$work/results.json" \
  -n "cp -r" --prepare "rm -rf '$work/copy' && sync" "cp -r '$work/source' '$work/copy'" \
  -n "write+rename loop" --prepare "$fresh" "'$work/write_fsync_rename' --no-sync <'$work/list'" \
  -n "cli --no-sync" --prepare "$fresh" "'$cli' -q -r --no-sync '$work/tree'" \
  -n "write+fsync+rename loop" --prepare "$fresh" "'$work/write_fsync_rename' <'$work/list'" \
  -n "cli" --prepare "$fresh" "'$cli' -q -r '$work/tree'"

python3 - "$work/results.json" "$pages" <<'PY'
import json, sys
results = {r["command"]: r["mean"] for r in json.load(open(sys.argv[1]))["results"]}
pages = int(sys.argv[2])
for name, seconds in results.items():
    print("%-26s %8.3f s  %9.0f files/s" % (name, seconds, pages / seconds))
nosync = results["cli --no-sync"] / results["cp -r"]
synced = results["cli"] / results["write+fsync+rename loop"]
print("cli --no-sync / cp -r:               %.2fx (bar: 3x)   %s" % (nosync, "ok" if nosync <= 3 else "MISSED"))
print("write+rename loop / cp -r:           %.2fx (the file system's own cost of replacing)"
      % (results["write+rename loop"] / results["cp -r"]))
print("cli / write+fsync+rename loop:       %.2fx (bar: 1.5x) %s" % (synced, "ok" if synced <= 1.5 else "MISSED"))
PY
