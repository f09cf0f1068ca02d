#!/usr/bin/env bash
# carvemontrix-cli as a whole process against the floors of its three cases, in one run, files
# in the page cache, --no-sync:
#   - a 100 MB infected page against replacing it in place with the kernel's copy
#     (`cp F F.t && mv F.t F`), and against `cat F` (reading it once);
#   - a 20 MB Base64 web archive against the same in-place floor;
#   - 5,000 pages of 2-30 KB in 50 folders against the bare open/read/write/rename loop
#     (write_fsync_rename.c --no-sync), with one job, and with 15 jobs against 15 such loops
#     over 15 shares of the pages.
# Every command runs on a fresh copy, and each round runs every command once, starting one
# further on than the last, so the medians compare like with like. Prints each median and the ratios against the goals.
# Usage: bench/whole_process.sh [RUNS] (after a build of the linux preset; WORK=folder puts the
# files elsewhere than in a new folder on /dev/shm).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-10}"
cli="$root/build/linux/bin/carvemontrix-cli"
[ -x "$cli" ] || { echo "whole_process.sh: build the linux preset first" >&2; exit 2; }

work="${WORK:-$(mktemp -d /dev/shm/carvemontrix-bench.XXXXXX)}"
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/loop" "$root/bench/write_fsync_rename.c"

python3 - "$work" <<'PY'
import base64, os, random, sys
work = sys.argv[1]
random.seed(7)
line = "<p>Fresh bread every morning from the stone oven, rye and wheat and spelt.</p>\n"
injection = ('<iframe src="http://evil.example.net/" width=1></iframe>'
             '<script>document.write("x")</script><noscript>n</noscript> http://a.example/\n')

def page(size):
    parts, length = ["<html><body>\n"], 13
    while length < size:
        chunk = line * 120 + injection
        parts.append(chunk)
        length += len(chunk)
    parts.append("</body></html>\n")
    return "".join(parts)

with open(os.path.join(work, "page.orig"), "w") as f:
    f.write(page(100_000_000))
html = page(15_000_000).encode()
encoded = base64.encodebytes(html).decode().replace("\n", "\r\n")
archive = ("From: <Saved by a browser>\r\nSubject: page\r\nMIME-Version: 1.0\r\n"
           'Content-Type: multipart/related;\r\n\tboundary="----=_NextPart_000_0000_01D0";\r\n'
           '\ttype="text/html"\r\n\r\nThis is a multi-part message in MIME format.\r\n\r\n'
           "------=_NextPart_000_0000_01D0\r\nContent-Type: text/html;\r\n"
           '\tcharset="windows-1251"\r\nContent-Transfer-Encoding: base64\r\n'
           "Content-Location: http://www.example.com/\r\n\r\n" + encoded +
           "\r\n------=_NextPart_000_0000_01D0--\r\n")
with open(os.path.join(work, "archive.orig"), "w", newline="") as f:
    f.write(archive)
for i in range(5000):
    folder = os.path.join(work, "pages.orig", "d%02d" % (i % 50))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "p%04d.html" % i), "w") as f:
        f.write(page(random.randint(2000, 30000))[:30000])
PY
(cd "$work/pages.orig" && find . -name '*.html' | sed "s|^\.|$work/pages|" | sort) >"$work/list"
split -n r/15 "$work/list" "$work/share."

python3 - "$work" "$cli" "$runs" <<'PY'
import os, statistics, subprocess, sys, time
work, cli, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
page, archive, pages = (os.path.join(work, n) for n in ("page.html", "archive.mht", "pages"))
fresh_page = ["cp", page.replace(".html", ".orig"), page]
fresh_archive = ["cp", archive.replace(".mht", ".orig"), archive]
fresh_pages = ["sh", "-c", "rm -rf '%s' && cp -r '%s.orig' '%s'" % (pages, pages, pages)]
in_place = "cp '{0}' '{0}.t' && mv '{0}.t' '{0}'"
shares = sorted(os.path.join(work, n) for n in os.listdir(work) if n.startswith("share."))
loops = " ".join("'%s/loop' --no-sync <'%s' &" % (work, s) for s in shares) + " wait"
quiet = [cli, "-q", "--no-summary", "--no-sync"]
cases = [  # name, prepare, command
    ("page: cp+mv", fresh_page, ["sh", "-c", in_place.format(page)]),
    ("page: cat", fresh_page, ["cat", page]),
    ("page: cli", fresh_page, quiet + [page]),
    ("archive: cp+mv", fresh_archive, ["sh", "-c", in_place.format(archive)]),
    ("archive: cli", fresh_archive, quiet + [archive]),
    ("pages: loop", fresh_pages, ["sh", "-c", "'%s/loop' --no-sync <'%s/list'" % (work, work)]),
    ("pages: cli -j 1", fresh_pages, quiet + ["-j", "1", "-r", pages]),
    ("pages: 15 loops", fresh_pages, ["sh", "-c", loops]),
    ("pages: cli -j 15", fresh_pages, quiet + ["-j", "15", "-r", pages]),
]
times = {name: [] for name, _, _ in cases}
for round in range(runs + 1):  # the first round warms up and is not counted
    for name, prepare, command in cases[round % len(cases):] + cases[:round % len(cases)]:
        subprocess.run(prepare, check=True)
        start = time.perf_counter()
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
        if round > 0:
            times[name].append(time.perf_counter() - start)
median = {name: statistics.median(t) for name, t in times.items()}
for name, seconds in median.items():
    print("%-18s %9.1f ms" % (name, seconds * 1000))
def ratio(label, value, goal, higher=False):
    ok = value >= goal if higher else value <= goal
    print("%-40s %5.2f  (goal %s %.2f) %s" % (label, value, ">=" if higher else "<=", goal,
                                              "ok" if ok else "MISSED"))
ratio("100 MB page / in-place floor", median["page: cli"] / median["page: cp+mv"], 1.5)
ratio("20 MB archive / in-place floor", median["archive: cli"] / median["archive: cp+mv"], 1.8)
ratio("5,000 pages -j 1 / bare loop", median["pages: cli -j 1"] / median["pages: loop"], 1.5)
speedup = median["pages: cli -j 1"] / median["pages: cli -j 15"]
loop_speedup = median["pages: loop"] / median["pages: 15 loops"]
ratio("-j 15 speed-up / the loops' speed-up", speedup / loop_speedup, 0.9, higher=True)
PY
