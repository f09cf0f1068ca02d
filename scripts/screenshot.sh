#!/usr/bin/env bash
# Takes the README's screenshot, docs/screenshot.png: the desktop program's main window over a
# cleaned copy of the sample site, as Wine draws it in a virtual desktop on a virtual display
# (Xvfb). The window is the real one; the scene program (tests/ui/screenshot_scene.cpp) drives it
# with the clicks a user would make and answers the folder dialog itself.
#   scripts/screenshot.sh [OUTPUT.png]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
output="$(realpath -m "${1:-$root/docs/screenshot.png}")"
cd "$root"

scripts/setup.sh native windows
command -v import >/dev/null || {
  echo "screenshot: ImageMagick's import is needed (apt-get install imagemagick)" >&2
  exit 1
}
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$(nproc)" --target carvemontrix_screenshot_scene >/dev/null

state="$root/build/windows/screenshot"
work="$(mktemp -d)"
trap 'touch "$work/done"; cmake/wine.sh "$state" stop; rm -rf "$work"' EXIT
cp -R samples/site "$work/site"

cmake/wine.sh "$state" start
read -r display _ <"$state/session"
# Drive S: is the work folder, so the list shows short paths such as S:\site\index.html.
ln -sfn "$work" "$state/prefix/dosdevices/s:"
cmake/wine.sh "$state" run explorer /desktop=Carvemontrix,640x480 \
  "Z:${root//\//\\}\\build\\windows\\tests\\carvemontrix_screenshot_scene.exe" \
  'S:\site' 'S:\ready' 'S:\done' >"$work/scene.log" 2>&1 &
for _ in $(seq 240); do
  [ -f "$work/ready" ] && break
  sleep 0.25
done
[ -f "$work/ready" ] || { cat "$work/scene.log" >&2; echo "screenshot: the scene did not come up" >&2; exit 1; }
sleep 0.5  # the last paint reaches the display
mkdir -p "$(dirname "$output")"
# The virtual desktop stands in the top left corner of the display.
import -display "$display" -window root -crop 640x480+0+0 +repage "$output"
touch "$work/done"
wait
echo "screenshot: $output"
