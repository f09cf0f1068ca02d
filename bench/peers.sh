#!/usr/bin/env bash
# carvemontrix-cli side by side with its peers on one tree of infected pages.
#   bench/peers.sh [FILES] [RUNS]      (defaults: 10000 files, 5 runs each)
# Builds a tree of FILES pages (sizes from 500 bytes to 100 KB, each with injected iframes,
# scripts, noscript blocks and "http://" links), then times with hyperfine, each run on a fresh
# copy of the tree: cp -r of the tree, carvemontrix-cli in three ways, a perl -0pi pipeline and a
# Python re.sub script that make the same three removals and append the same marker. It checks
# that all of them leave the same bytes and prints each median time relative to that of cp -r.
set -euo pipefail
cd "$(dirname "$0")/.."
files=${1:-10000}
runs=${2:-5}
for tool in hyperfine perl python3; do
  command -v "$tool" >/dev/null || { echo "peers.sh: $tool is needed" >&2; exit 2; }
done

cmake --preset linux >/dev/null
cmake --build --preset linux --target carvemontrix-cli -j "$(nproc)" >/dev/null
cli=$PWD/build/linux/bin/carvemontrix-cli
place=$PWD/build/peers
rm -rf "$place"
mkdir -p "$place"
tree=$place/tree

# The tree: 100 folders of FILES/100 pages; the same seed gives the same tree.
python3 - "$tree" "$files" <<'EOF'
import os, random, sys
root, count = sys.argv[1], int(sys.argv[2])
random.seed(2024)
injections = [
    '<iframe src="http://evil.example/x.php" width="0" height="0" frameborder="0"></iframe>',
    '<IFRAME SRC="http://bad.example/" style="display:none"></IFRAME>',
    '<script type="text/javascript">document.write(unescape("%3Cscript%3E"));</script>',
    '<script src="http://evil.example/a.js"></script>',
    '<noscript><a href="http://evil.example/">x</a></noscript>',
]
words = "site page news price contact about winter spring menu order table".split()
for i in range(count):
    folder = os.path.join(root, "d%02d" % (i % 100))
    os.makedirs(folder, exist_ok=True)
    size = int(500 * (200 ** random.random()))  # 500 bytes to 100 KB, log-uniform
    parts = ['<!DOCTYPE html>\n<html><head><title>Page %d</title></head><body>\n' % i]
    length = len(parts[0])
    while length < size:
        if random.random() < 0.15:
            piece = random.choice(injections)
        else:
            piece = '<p>%s <a href="http://www.example.com/%s.html">%s</a></p>\n' % (
                " ".join(random.choice(words) for _ in range(12)),
                random.choice(words), random.choice(words))
        parts.append(piece)
        length += len(piece)
    parts.append('</body></html>\n')
    with open(os.path.join(folder, "p%05d.html" % i), "w") as page:
        page.write("".join(parts))
EOF

# The peers: the same removals in the same order (iframes, scripts, noscript blocks, "http://"),
# ignoring case, the first closing ending a range, and the marker appended to a page without it.
cat > "$place/clean.pl" <<'EOF'
s/<iframe.*?<\/iframe>//gis;
s/<script.*?<\/script>//gis;
s/<noscript.*?<\/noscript>//gis;
s/http:\/\///gi;
$_ .= "<!--Carvemontrix-->" unless /<!--Carvemont/i;
EOF
cat > "$place/clean.py" <<'EOF'
import os, re, sys
removals = [re.compile(p, re.I | re.S) for p in
            (rb"<iframe.*?</iframe>", rb"<script.*?</script>", rb"<noscript.*?</noscript>", rb"http://")]
marker = re.compile(rb"<!--Carvemont", re.I)
for folder, _, names in os.walk(sys.argv[1]):
    for name in names:
        path = os.path.join(folder, name)
        with open(path, "rb") as page:
            text = page.read()
        for removal in removals:
            text = removal.sub(b"", text)
        if not marker.search(text):
            text += b"<!--Carvemontrix-->"
        with open(path, "wb") as page:
            page.write(text)
EOF

work=$place/work
# Written back before the timed part, so that no run pays for the copy made before it.
fresh="rm -rf $work && cp -r $tree $work && sync"
perl_run="find $work -name '*.html' -print0 | xargs -0 -n 500 perl -0pi $place/clean.pl"
python_run="python3 $place/clean.py $work"

# Same bytes from every cleaner.
for name in cli perl python; do
  eval "$fresh"
  case $name in
    cli) "$cli" -r -q --no-summary "$work" ;;
    perl) eval "$perl_run" ;;
    python) eval "$python_run" ;;
  esac
  mv "$work" "$place/out-$name"
done
diff -rq "$place/out-cli" "$place/out-perl" >/dev/null && diff -rq "$place/out-cli" "$place/out-python" >/dev/null \
  || { echo "peers.sh: the cleaners disagree" >&2; exit 1; }
echo "== all three cleaners leave the same bytes ($(du -sh "$tree" | cut -f1) in $files pages)"
rm -rf "$place"/out-*

hyperfine --warmup 1 --runs "$runs" --export-json "$place/results.json" \
  --prepare "rm -rf $place/copy && sync" -n "cp -r" "cp -r $tree $place/copy" \
  --prepare "$fresh" -n "carvemontrix-cli -j 1 --no-sync" "$cli -r -q --no-summary -j 1 --no-sync $work" \
  --prepare "$fresh" -n "carvemontrix-cli --no-sync (all cores)" "$cli -r -q --no-summary --no-sync $work" \
  --prepare "$fresh" -n "carvemontrix-cli (all cores, flushed)" "$cli -r -q --no-summary $work" \
  --prepare "$fresh" -n "perl -0pi" "$perl_run" \
  --prepare "$fresh" -n "python re.sub" "$python_run"
echo
python3 - "$place/results.json" <<'EOF'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
copy = next(r for r in results if r["command"] == "cp -r")
print("%-40s %10s %10s %12s" % ("", "mean", "median", "÷ cp -r"))
for r in results:
    print("%-40s %9.3fs %9.3fs %11.2f×" % (r["command"], r["mean"], r["median"],
                                            r["median"] / copy["median"]))
EOF
