#!/usr/bin/env bash
# Checks the carvemontrix-cli of a build tree as servers get it: `file` finds it statically
# linked, with no dynamic loader named, and it runs in an empty root that holds nothing but
# itself, a small site and, for another architecture than this machine's, qemu-user's static
# emulator: it says its version and cleans the site with two jobs, as it does anywhere.
#   scripts/check_static_binary.sh BUILD_FOLDER
set -euo pipefail
program="$1/bin/carvemontrix-cli"
fail() { echo "check_static_binary: $*" >&2; exit 1; }
description="$(file -b "$program")"
[[ "$description" == *"static-pie linked"* && "$description" != *interpreter* ]] ||
  fail "$program is not static: $description"
case "$description" in
  *x86-64*) machine=x86_64 ;;
  *"ARM aarch64"*) machine=aarch64 ;;
  *) fail "$program is for no machine this check knows: $description" ;;
esac

root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
cp "$program" "$root/carvemontrix-cli"
run=(/carvemontrix-cli)
if [ "$machine" != "$(uname -m)" ]; then
  cp "$(command -v "qemu-$machine-static")" "$root/qemu"
  run=(/qemu /carvemontrix-cli)
fi
mkdir -p "$root/site/news"
printf '<p>a</p><iframe src="http://x.example/"></iframe>\n' >"$root/site/index.html"
printf '<p>b</p><script>evil()</script>\n' >"$root/site/news/index.html"
# chroot as root; elsewhere a user namespace of one's own.
enter=(unshare --map-root-user --root="$root")
[ "$(id -u)" -ne 0 ] || enter=(chroot "$root")

said="$("${enter[@]}" "${run[@]}" --version)" || fail "it does not start in an empty root"
[[ "$said" == "carvemontrix-cli "[0-9]* ]] || fail "in an empty root it says '$said'"
report="$("${enter[@]}" "${run[@]}" -r -j 2 --no-summary /site)" ||
  fail "it could not clean in an empty root: $report"
expected="cleaned  /site/index.html  (50 -> 28 bytes, removed: 1 iframe, 0 script, 0 noscript, 0 http)
cleaned  /site/news/index.html  (32 -> 28 bytes, removed: 0 iframe, 1 script, 0 noscript, 0 http)"
[ "$report" = "$expected" ] || fail "in an empty root it reported '$report', not '$expected'"
for page in index.html news/index.html; do
  ! grep -q -e '<iframe' -e '<script' "$root/site/$page" || fail "$page still holds its fragment"
done
echo "static binary ok: $machine, $(du -k "$program" | cut -f1) KiB, $description"
