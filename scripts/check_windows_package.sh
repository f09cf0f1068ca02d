#!/usr/bin/env bash
# Builds the Windows packages with cpack in the windows build tree and checks them: the zip holds
# the desktop program, its help file and the command-line cleaner; the NSIS installer, run
# silently under Wine, puts them in place with a Start menu entry and an uninstaller, the
# installed cleaner runs, and the uninstaller takes the program and its entry away again.
#   scripts/check_windows_package.sh BUILD_FOLDER
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "$1" && pwd)"
fail() { echo "check_windows_package: $*" >&2; exit 1; }

log="$(mktemp)"
(cd "$build" && cpack -G "ZIP;NSIS") >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
rm -f "$log"
zip="$(ls -t "$build"/package/carvemontrix-*-win32.zip | head -1)"
installer="${zip%.zip}.exe"
[ -f "$installer" ] || fail "no installer beside $zip"

contents="$(unzip -Z1 "$zip")"
for file in carvemontrix.exe carvemont.chm carvemontrix-cli.exe; do
  grep -q "/$file\$" <<<"$contents" || fail "$file missing from $(basename "$zip")"
done

# A prefix of its own, so that the installation leaves the tests' prefix as it was.
state="$build/package-wine"
wine_log="$(mktemp)"
wine_run() { "$root/cmake/wine.sh" "$state" run "$@" 2>>"$wine_log"; }
rm -rf "$state"
# The prefix goes once its wineserver has ended (it writes the registry as it ends).
trap '"$root/cmake/wine.sh" "$state" stop; WINEPREFIX="$state/prefix" wineserver --wait 2>/dev/null;
      rm -rf "$state" "$wine_log"' EXIT
wine_run "Z:${installer//\//\\}" /S '/D=C:\Carvemontrix' || { cat "$wine_log" >&2; fail "the installer failed"; }
folder="$state/prefix/drive_c/Carvemontrix"
for file in carvemontrix.exe carvemont.chm carvemontrix-cli.exe Uninstall.exe; do
  [ -f "$folder/$file" ] || fail "the installer did not put $file in place"
done
shortcuts() { find "$state/prefix/drive_c" -path '*Start Menu*' -name '*.lnk' -print; }
shortcuts | grep -q 'Carvemontrix v2.2.lnk$' || fail "no Start menu entry for the program"
version="$(wine_run 'C:\Carvemontrix\carvemontrix-cli.exe' --version | tr -d '\r')"
[[ "$version" == "carvemontrix-cli "[0-9]* ]] || fail "the installed cleaner does not run"

# _?= runs the uninstaller in place and waits for it, rather than from a copy in the background.
wine_run 'C:\Carvemontrix\Uninstall.exe' /S '_?=C:\Carvemontrix' || fail "the uninstaller failed"
for file in carvemontrix.exe carvemont.chm carvemontrix-cli.exe; do
  [ ! -e "$folder/$file" ] || fail "the uninstaller left $file behind"
done
! shortcuts | grep -q 'Carvemontrix' || fail "the uninstaller left the Start menu entry"
echo "windows packages ok: $(basename "$zip"), $(basename "$installer") ($version)"
