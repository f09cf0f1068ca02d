#!/usr/bin/env bash
# Builds the .deb of carvemontrix-cli with cpack in a build tree and checks it: the program, its
# manual page, copyright, changelog, bash completion and the nightly check (units, script, list
# of roots kept as a configuration file, nothing that enables the timer) are in it, lintian
# reports no error or warning, the unpacked program runs and completes, the units are valid
# where systemd-analyze is, and the manual page reads without warnings.
#   scripts/check_package.sh BUILD_FOLDER
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$1"
log="$(mktemp)"
(cd "$build" && cpack -G DEB) >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
rm -f "$log"
deb="$(ls -t "$build"/package/carvemontrix-cli_*.deb | head -1)"
fail() { echo "check_package: $*" >&2; exit 1; }
contents="$(dpkg-deb --contents "$deb")"
for file in ./usr/bin/carvemontrix-cli ./usr/share/man/man1/carvemontrix-cli.1.gz \
  ./usr/share/doc/carvemontrix-cli/copyright ./usr/share/doc/carvemontrix-cli/changelog.gz \
  ./usr/share/bash-completion/completions/carvemontrix-cli \
  ./usr/lib/carvemontrix/carvemontrix-check ./etc/carvemontrix/check-roots \
  ./usr/lib/systemd/system/carvemontrix-check.service \
  ./usr/lib/systemd/system/carvemontrix-check.timer; do
  grep -q " $file\$" <<<"$contents" || fail "$file missing from $deb"
done
control="$(dpkg-deb --ctrl-tarfile "$deb" | tar -t)"
grep -qx './conffiles' <<<"$control" || fail "the list of roots is not a configuration file"
if grep -qE '^\./(postinst|preinst)$' <<<"$control"; then
  fail "the package runs a script at installation; the timer must stay off"
fi
# Lintian warns when run as root; only its tags count.
findings="$(lintian --fail-on none "$deb" 2>/dev/null | grep -E '^[EW]: ' || true)"
[ -z "$findings" ] || fail "lintian: $findings"
unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
# The program says the package's version and, built from a git checkout, the commit it was.
said="$("$unpacked/usr/bin/carvemontrix-cli" --version)" || fail "the packaged program does not run"
expected="carvemontrix-cli $(dpkg-deb --field "$deb" Version)"
if head="$(git -C "$root" rev-parse --short=7 HEAD 2>/dev/null)"; then expected+=" ($head"; fi
[[ "$said" == "$expected"* ]] || fail "the packaged program says '$said', not '$expected...'"

# The bash completion, loaded as bash-completion loads it when the command is first completed
# (from $XDG_DATA_DIRS/bash-completion/completions), then asked as bash asks it: COMP_WORDS are
# the words so far, the last being the one completed. In a folder of its own, for the paths.
paths="$(mktemp -d)"
trap 'rm -rf "$unpacked" "$paths"' EXIT
mkdir "$paths/site"
touch "$paths/a b.html" "$paths/-x.htm"
candidates() {
  (cd "$paths" && XDG_DATA_DIRS="$unpacked/usr/share" bash --norc --noprofile -c '
    source /usr/share/bash-completion/bash_completion
    __load_completion carvemontrix-cli || { echo "(not found)"; exit; }
    COMP_WORDS=(carvemontrix-cli "$@")
    COMP_CWORD=$#
    "$(complete -p carvemontrix-cli | sed "s/.* -F \([^ ]*\) .*/\1/")"
    printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd "|"' completion "$@")
}
jobs="$(seq 1 "$(nproc)" | LC_ALL=C sort | paste -sd "|")"
while IFS=: read -r words expected; do
  read -ra typed <<<"$words"
  [ "${words: -1}" = " " ] && typed+=("")  # a space at the end: a new, empty word
  got="$(candidates "${typed[@]}")"
  [ "$got" = "$expected" ] || fail "completing '$words': '$got', not '$expected'"
done <<CASES
--jo:--jobs
--ver:--version
--keep-:--keep-file|--keep-iframes|--keep-links|--keep-scripts
--d:--diff|--dry-run
--jobs :$jobs
-j :$jobs
-rj :$jobs
--jobs =:$jobs
-j 1 --max-size 64:64G|64K|64M
--max-size x:
 :-x.htm|a b.html|site
a:a b.html
--backup s:site
--backup-dir s:site
--restore s:site
--run :
-- -:-x.htm
CASES
if command -v systemd-analyze >/dev/null; then
  units="$unpacked/usr/lib/systemd/system"
  sed -i "s|/usr/lib/carvemontrix/|$unpacked/usr/lib/carvemontrix/|" "$units/carvemontrix-check.service"
  problems="$(systemd-analyze verify "$units/carvemontrix-check.service" \
    "$units/carvemontrix-check.timer" 2>&1 | grep -v -e '^$' -e 'check-roots' -e "Command 'man" || true)"
  [ -z "$problems" ] || fail "the units: $problems"
fi
warnings="$(man --warnings -l "$unpacked/usr/share/man/man1/carvemontrix-cli.1.gz" 2>&1 >/dev/null)"
[ -z "$warnings" ] || fail "the manual page: $warnings"
echo "package ok: $(basename "$deb"), $said ($(dpkg-deb --field "$deb" Depends))"
