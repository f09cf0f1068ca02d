#!/usr/bin/env bash
# carvemontrix-cli as a whole process against the floors of its cases, in one run, files in the
# page cache, --no-sync:
#   - a 100 MB infected page against replacing it in place with the kernel's copy
#     (`cp F F.t && mv F.t F`), and against `cat F` (reading it once);
#   - a 100 MB heavily infected page (a fragment every 2-4 KB, about 3 % of its bytes) on ext4,
#     against the same in-place floor there;
#   - a 20 MB Base64 web archive against the same in-place floor;
#   - 5,000 pages of 2-30 KB in 50 folders against the bare open/read/write/rename loop
#     (write_fsync_rename.c --no-sync), with one job, and with 15 jobs against 15 such loops
#     over 15 shares of the pages.
# Every command runs on a fresh copy, and each round runs every command once, starting one
# further on than the last, so the medians compare like with like. Prints each median with its
# range, the ratios against the goals, and the archive's peak memory against its size.
# Usage: bench/whole_process.sh [RUNS] (after a build of the linux preset; CLI=program times
# another build, WORK=folder puts the files elsewhere than in a new folder on /dev/shm,
# EXT4=folder names a folder on ext4 for the heavy page, by default /var/tmp; without an ext4
# file system at hand one made in a file does: `truncate -s 1G f && mkfs.ext4 -q f && mount -o
# loop f /mnt`).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-10}"
cli="${CLI:-$root/build/linux/bin/carvemontrix-cli}"
[ -x "$cli" ] || { echo "whole_process.sh: build the linux preset first" >&2; exit 2; }

ext4_root="${EXT4:-/var/tmp}"
[ "$(stat -f -c %T "$ext4_root")" = ext2/ext3 ] ||
  { echo "whole_process.sh: $ext4_root is not on ext4 (EXT4=folder names one)" >&2; exit 2; }
work="${WORK:-$(mktemp -d /dev/shm/carvemontrix-bench.XXXXXX)}"
ext4="$(mktemp -d "$ext4_root/carvemontrix-bench.XXXXXX")"
trap 'rm -rf "$work" "$ext4"' EXIT
cc -O2 -o "$work/loop" "$root/bench/write_fsync_rename.c"

python3 - "$work" "$ext4" <<'PY'
import base64, os, random, sys
work, ext4 = sys.argv[1], sys.argv[2]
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
# A mass infection: a link and a script, an iframe or a noscript after every 25-50 lines.
heavy_injections = [
    '<a href="http://evil.example.net/shop">cheap</a><script src="http://evil.example.net/c.js">'
    '</script>\n',
    '<iframe src="http://evil.example.net/" width=1 height=1></iframe> see http://a.example/\n',
    '<noscript><a href="http://evil.example.net/">n</a></noscript>'
    '<script>document.write("x")</script>\n',
]
heavy_random = random.Random(11)  # its own, so the small pages stay as they were
parts, length = ["<html><body>\n"], 13
while length < 100_000_000:
    chunk = line * heavy_random.randint(25, 50) + heavy_random.choice(heavy_injections)
    parts.append(chunk)
    length += len(chunk)
parts.append("</body></html>\n")
with open(os.path.join(ext4, "heavy.orig"), "w") as f:
    f.write("".join(parts))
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

python3 - "$work" "$ext4" "$cli" "$runs" <<'PY'
import os, statistics, subprocess, sys, time
work, ext4, cli, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
page, archive, pages = (os.path.join(work, n) for n in ("page.html", "archive.mht", "pages"))
heavy = os.path.join(ext4, "heavy.html")
fresh_page = ["cp", page.replace(".html", ".orig"), page]
fresh_heavy = ["cp", heavy.replace(".html", ".orig"), heavy]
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
    ("heavy page: cp+mv", fresh_heavy, ["sh", "-c", in_place.format(heavy)]),
    ("heavy page: cli", fresh_heavy, quiet + [heavy]),
    ("archive: cp+mv", fresh_archive, ["sh", "-c", in_place.format(archive)]),
    ("archive: cli", fresh_archive, quiet + [archive]),
    ("pages: loop", fresh_pages, ["sh", "-c", "'%s/loop' --no-sync <'%s/list'" % (work, work)]),
    ("pages: cli -j 1", fresh_pages, quiet + ["-j", "1", "-r", pages]),
    ("pages: 15 loops", fresh_pages, ["sh", "-c", loops]),
    ("pages: cli -j 15", fresh_pages, quiet + ["-j", "15", "-r", pages]),
]
times = {name: [] for name, _, _ in cases}
peak = {name: 0 for name, _, _ in cases}  # the largest resident set of a round, in KiB
for round in range(runs + 1):  # the first round warms up and is not counted
    for name, prepare, command in cases[round % len(cases):] + cases[:round % len(cases)]:
        subprocess.run(prepare, check=True)
        start = time.perf_counter()
        process = subprocess.Popen(command, stdout=subprocess.DEVNULL)
        _, status, usage = os.wait4(process.pid, 0)
        seconds = time.perf_counter() - start
        process.returncode = os.waitstatus_to_exitcode(status)
        if process.returncode != 0:
            raise subprocess.CalledProcessError(process.returncode, command)
        if round > 0:
            times[name].append(seconds)
            peak[name] = max(peak[name], usage.ru_maxrss)
median = {name: statistics.median(t) for name, t in times.items()}
for name, seconds in median.items():
    print("%-18s %9.1f ms  (%.1f-%.1f)" % (name, seconds * 1000, min(times[name]) * 1000,
                                           max(times[name]) * 1000))
def ratio(label, value, goal, higher=False):
    ok = value >= goal if higher else value <= goal
    print("%-40s %5.2f  (goal %s %.2f) %s" % (label, value, ">=" if higher else "<=", goal,
                                              "ok" if ok else "MISSED"))
ratio("100 MB page / in-place floor", median["page: cli"] / median["page: cp+mv"], 1.5)
ratio("100 MB heavy page / in-place floor, ext4",
      median["heavy page: cli"] / median["heavy page: cp+mv"], 1.3)
ratio("20 MB archive / in-place floor", median["archive: cli"] / median["archive: cp+mv"], 1.4)
ratio("archive peak memory / file size",
      peak["archive: cli"] * 1024 / os.path.getsize(archive.replace(".mht", ".orig")), 1.2)
ratio("5,000 pages -j 1 / bare loop", median["pages: cli -j 1"] / median["pages: loop"], 1.3)
speedup = median["pages: cli -j 1"] / median["pages: cli -j 15"]
loop_speedup = median["pages: loop"] / median["pages: 15 loops"]
ratio("-j 15 speed-up / the loops' speed-up", speedup / loop_speedup, 0.9, higher=True)
PY
