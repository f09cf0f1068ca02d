#!/usr/bin/env bash
# Builds the .deb of carvemontrix-cli with cpack in a build tree and checks it: the program and
# its manual page are in it, the unpacked program runs, and the manual page reads without
# warnings. Usage: scripts/check_package.sh BUILD_FOLDER
set -euo pipefail
build="$1"
log="$(mktemp)"
(cd "$build" && cpack -G DEB) >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
rm -f "$log"
deb="$(ls -t "$build"/package/carvemontrix-cli_*.deb | head -1)"
contents="$(dpkg-deb --contents "$deb")"
for file in ./usr/bin/carvemontrix-cli ./usr/share/man/man1/carvemontrix-cli.1.gz; do
  grep -q " $file\$" <<<"$contents" || { echo "check_package: $file missing from $deb" >&2; exit 1; }
done
unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
"$unpacked/usr/bin/carvemontrix-cli" --version | grep -q '^carvemontrix-cli [0-9]' ||
  { echo "check_package: the packaged program does not run" >&2; exit 1; }
if command -v man >/dev/null; then
  warnings="$(man --warnings -l "$unpacked/usr/share/man/man1/carvemontrix-cli.1.gz" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || { echo "check_package: the manual page: $warnings" >&2; exit 1; }
fi
echo "package ok: $(basename "$deb") ($(dpkg-deb --field "$deb" Depends))"
