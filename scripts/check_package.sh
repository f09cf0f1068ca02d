#!/usr/bin/env bash
# Builds the .deb of carvemontrix-cli with cpack in a build tree and checks it: the program, its
# manual page, copyright and changelog are in it, lintian reports no error or warning, the
# unpacked program runs, and the manual page reads without warnings.
#   scripts/check_package.sh BUILD_FOLDER
set -euo pipefail
build="$1"
log="$(mktemp)"
(cd "$build" && cpack -G DEB) >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
rm -f "$log"
deb="$(ls -t "$build"/package/carvemontrix-cli_*.deb | head -1)"
fail() { echo "check_package: $*" >&2; exit 1; }
contents="$(dpkg-deb --contents "$deb")"
for file in ./usr/bin/carvemontrix-cli ./usr/share/man/man1/carvemontrix-cli.1.gz \
  ./usr/share/doc/carvemontrix-cli/copyright ./usr/share/doc/carvemontrix-cli/changelog.gz; do
  grep -q " $file\$" <<<"$contents" || fail "$file missing from $deb"
done
# Lintian warns when run as root; only its tags count.
findings="$(lintian --fail-on none "$deb" 2>/dev/null | grep -E '^[EW]: ' || true)"
[ -z "$findings" ] || fail "lintian: $findings"
unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
"$unpacked/usr/bin/carvemontrix-cli" --version | grep -q '^carvemontrix-cli [0-9]' ||
  fail "the packaged program does not run"
warnings="$(man --warnings -l "$unpacked/usr/share/man/man1/carvemontrix-cli.1.gz" 2>&1 >/dev/null)"
[ -z "$warnings" ] || fail "the manual page: $warnings"
echo "package ok: $(basename "$deb") ($(dpkg-deb --field "$deb" Depends))"
