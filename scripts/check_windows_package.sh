#!/usr/bin/env bash
# Builds the Windows packages with cpack in the windows build tree and checks them: the zip holds
# the desktop program, its help file, the command-line cleaner and its list of well-known
# services, the licence and the readme; the NSIS installer, run silently under Wine over an
# earlier installation (an installer of the same files under an earlier version), upgrades it in
# its own folder with one Start menu entry and one uninstaller, the installed cleaner runs and
# its census finds the list, and the uninstaller leaves no file, folder, registry key or Start
# menu entry behind.
#   scripts/check_windows_package.sh BUILD_FOLDER
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "$1" && pwd)"
fail() { echo "check_windows_package: $*" >&2; exit 1; }

log="$(mktemp)"
(cd "$build" && cpack -G "ZIP;NSIS" &&
  cpack -G NSIS -D CPACK_PACKAGE_VERSION=2.0.0 -D CPACK_PACKAGE_FILE_NAME=earlier-win32 \
    -D CPACK_PACKAGE_DIRECTORY="$build/package-earlier") >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
rm -f "$log"
zip="$(ls -t "$build"/package/carvemontrix-*-win32.zip | head -1)"
installer="${zip%.zip}.exe"
[ -f "$installer" ] || fail "no installer beside $zip"

contents="$(unzip -Z1 "$zip")"
shipped=(carvemontrix.exe carvemont.chm carvemontrix-cli.exe known_services.txt LICENSE.txt
  readme.txt)
for file in "${shipped[@]}"; do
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
earlier="$(ls "$build"/package-earlier/earlier-win32.exe)"
wine_run "Z:${earlier//\//\\}" /S '/D=C:\Carvemontrix' || { cat "$wine_log" >&2; fail "the earlier installer failed"; }
# No /D: the upgrade finds the earlier installation's folder itself.
wine_run "Z:${installer//\//\\}" /S || { cat "$wine_log" >&2; fail "the installer failed"; }
folder="$state/prefix/drive_c/Carvemontrix"
for file in "${shipped[@]}" Uninstall.exe; do
  [ -f "$folder/$file" ] || fail "the installer did not put $file in place"
done
[ "$(find "$state/prefix/drive_c" -name carvemontrix.exe | wc -l)" -eq 1 ] ||
  fail "the upgrade did not go where the earlier installation was"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Carvemontrix'
installed="$(wine_run reg query "$uninstall_key" /v DisplayVersion | tr -d '\r')" ||
  fail "no uninstall entry in the registry"
grep -q "DisplayVersion.*REG_SZ.*$(unzip -Z1 "$zip" | head -1 | sed 's/carvemontrix-\([^-]*\)-.*/\1/')\$" \
  <<<"$installed" || fail "the uninstall entry does not have the new version: $installed"
shortcuts() { find "$state/prefix/drive_c" -path '*Start Menu*' -name '*.lnk' -print; }
[ "$(shortcuts | grep -c 'Carvemontrix v2.3.lnk$')" -eq 1 ] ||
  fail "not exactly one Start menu entry for the program: $(shortcuts)"
version="$(wine_run 'C:\Carvemontrix\carvemontrix-cli.exe' --version | tr -d '\r')"
[[ "$version" == "carvemontrix-cli "[0-9]* ]] || fail "the installed cleaner does not run"
printf '<html><iframe src="https://www.youtube.com/embed/x"></iframe></html>\n' \
  >"$state/prefix/drive_c/video.html"
census="$(wine_run 'C:\Carvemontrix\carvemontrix-cli.exe' -n --census 'C:\video.html' | tr -d '\r')"
grep -q '^    why: well-known service' <<<"$census" ||
  fail "the installed cleaner's census knows no well-known service: $census"
rm "$state/prefix/drive_c/video.html"

# Run as a user runs it: it copies itself to the temporary folder and goes on from there in the
# background, so that it can remove itself and the folder; its end is the wineserver's.
wine_run 'C:\Carvemontrix\Uninstall.exe' /S || fail "the uninstaller failed"
WINEPREFIX="$state/prefix" wineserver --wait
[ ! -e "$folder" ] || fail "the uninstaller left $(find "$folder" | tr '\n' ' ')"
! shortcuts | grep -q 'Carvemontrix' || fail "the uninstaller left the Start menu entry"
! find "$state/prefix/drive_c" -path '*Start Menu*' -iname '*carvemontrix*' | grep -q . ||
  fail "the uninstaller left the Start menu folder"
for key in "$uninstall_key" 'HKLM\Software\Carvemontrix'; do
  ! wine_run reg query "$key" >/dev/null 2>&1 || fail "the uninstaller left the registry key $key"
done
echo "windows packages ok: $(basename "$zip"), $(basename "$installer") ($version)"
