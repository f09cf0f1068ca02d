#!/usr/bin/env bash
# Builds the .deb of carvemontrix-cli with cpack in a build tree and checks it: the program, its
# manual page and the nightly check (units, script, list of roots kept as a configuration file,
# nothing that enables the timer) are in it, the unpacked program runs, the units are valid
# where systemd-analyze is, and the manual page reads without warnings.
# Usage: scripts/check_package.sh BUILD_FOLDER
set -euo pipefail
build="$1"
log="$(mktemp)"
(cd "$build" && cpack -G DEB) >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
rm -f "$log"
deb="$(ls -t "$build"/package/carvemontrix-cli_*.deb | head -1)"
contents="$(dpkg-deb --contents "$deb")"
for file in ./usr/bin/carvemontrix-cli ./usr/share/man/man1/carvemontrix-cli.1.gz \
  ./usr/lib/carvemontrix/carvemontrix-check ./etc/carvemontrix/check-roots \
  ./usr/lib/systemd/system/carvemontrix-check.service \
  ./usr/lib/systemd/system/carvemontrix-check.timer; do
  grep -q " $file\$" <<<"$contents" || { echo "check_package: $file missing from $deb" >&2; exit 1; }
done
control="$(dpkg-deb --ctrl-tarfile "$deb" | tar -t)"
grep -qx './conffiles' <<<"$control" ||
  { echo "check_package: the list of roots is not a configuration file" >&2; exit 1; }
if grep -qE '^\./(postinst|preinst)$' <<<"$control"; then
  echo "check_package: the package runs a script at installation; the timer must stay off" >&2
  exit 1
fi
unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
"$unpacked/usr/bin/carvemontrix-cli" --version | grep -q '^carvemontrix-cli [0-9]' ||
  { echo "check_package: the packaged program does not run" >&2; exit 1; }
if command -v systemd-analyze >/dev/null; then
  units="$unpacked/usr/lib/systemd/system"
  sed -i "s|/usr/lib/carvemontrix/|$unpacked/usr/lib/carvemontrix/|" "$units/carvemontrix-check.service"
  problems="$(systemd-analyze verify "$units/carvemontrix-check.service" \
    "$units/carvemontrix-check.timer" 2>&1 | grep -v -e '^$' -e 'check-roots' -e "Command 'man" || true)"
  [ -z "$problems" ] || { echo "check_package: the units: $problems" >&2; exit 1; }
fi
if command -v man >/dev/null; then
  warnings="$(man --warnings -l "$unpacked/usr/share/man/man1/carvemontrix-cli.1.gz" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || { echo "check_package: the manual page: $warnings" >&2; exit 1; }
fi
echo "package ok: $(basename "$deb") ($(dpkg-deb --field "$deb" Depends))"
