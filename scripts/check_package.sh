#!/usr/bin/env bash
# Builds the .deb and the .rpm of carvemontrix-cli with cpack in a build tree (native, or the
# ARM tree, whose program runs under qemu-user) and checks them: the program, its manual page,
# copyright, changelog, bash and zsh completions, the census's list of well-known services and
# the nightly check (units, script, list of roots kept as a configuration file) are in both,
# the .rpm holding what the .deb holds; lintian and rpmlint report nothing that the package does
# not mean; the packaged program runs, finds its list and depends on no library; each package
# installs into an empty root and its removal leaves only the admin's own configuration; the
# timer stays off until the admin enables it and its link goes with the package; the
# completions complete; the units are valid where systemd-analyze is, and the manual page reads
# without warnings.
#   scripts/check_package.sh BUILD_FOLDER
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$1"
log="$(mktemp)"
(cd "$build" && rm -f package/carvemontrix-cli[-_]* && cpack) >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
rm -f "$log"
deb="$(ls "$build"/package/carvemontrix-cli_*.deb)"
rpm="$(ls "$build"/package/carvemontrix-cli-*.rpm)"
fail() { echo "check_package: $*" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

contents="$(dpkg-deb --contents "$deb")"
for file in ./usr/bin/carvemontrix-cli ./usr/share/man/man1/carvemontrix-cli.1.gz \
  ./usr/share/doc/carvemontrix-cli/copyright ./usr/share/doc/carvemontrix-cli/changelog.gz \
  ./usr/share/bash-completion/completions/carvemontrix-cli \
  ./usr/share/zsh/vendor-completions/_carvemontrix-cli \
  ./usr/lib/carvemontrix/carvemontrix-check ./etc/carvemontrix/check-roots \
  ./usr/share/carvemontrix/known_services.txt \
  ./usr/lib/systemd/system/carvemontrix-check.service \
  ./usr/lib/systemd/system/carvemontrix-check.timer; do
  grep -q " $file\$" <<<"$contents" || fail "$file missing from $deb"
done
[ "$(dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles)" = /etc/carvemontrix/check-roots ] ||
  fail "the list of roots is not the one configuration file"
# The .rpm holds the same files; zsh's folder of package completions is Fedora's there, and
# lintian's overrides are the .deb's alone (packaging/package_layout.cmake).
deb_files="$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\.||' |
  grep -v '^/usr/share/lintian/' | sed 's|/zsh/vendor-completions/|/zsh/site-functions/|' | sort)"
rpm_files="$(rpm -qp --qf '[%{FILEMODES:perms} %{FILENAMES}\n]' "$rpm" | grep -v '^d' |
  cut -d' ' -f2- | sort)"
[ "$deb_files" = "$rpm_files" ] ||
  fail "the .rpm's files are not the .deb's: $(diff <(echo "$deb_files") <(echo "$rpm_files") | grep '^[<>]')"
[ "$(rpm -qp --configfiles "$rpm")" = /etc/carvemontrix/check-roots ] ||
  fail "the .rpm's configuration files are $(rpm -qp --configfiles "$rpm")"

# Lintian warns when run as root; only its tags count. rpmlint reads the package's settings,
# which say why each finding it leaves out is meant.
findings="$(lintian --fail-on none "$deb" 2>/dev/null | grep -E '^[EW]: ' || true)"
[ -z "$findings" ] || fail "lintian: $findings"
findings="$(rpmlint -c "$root/packaging/rpm/rpmlint.toml" "$rpm" 2>&1 | grep -E ': [EW]: ' || true)"
[ -z "$findings" ] || fail "rpmlint: $findings"
rpm -K "$rpm" | grep -q 'digests OK$' || fail "rpm -K: $(rpm -K "$rpm")"
# Static: nothing but the scriptlets' shells and rpm's own features is required.
requires="$(rpm -qp --requires "$rpm" | grep -v -E '^(/bin/(ba)?sh|rpmlib\(.*|config\(carvemontrix-cli\) = .*)$' || true)"
[ -z "$requires" ] || fail "the .rpm requires $requires"
[ -z "$(dpkg-deb --field "$deb" Depends Pre-Depends)" ] || fail "the .deb depends on $(dpkg-deb --field "$deb" Depends)"

# The program of another architecture runs under qemu-user.
architecture="$(dpkg-deb --field "$deb" Architecture)"
emulator=()
[ "$architecture" = "$(dpkg --print-architecture)" ] ||
  emulator=("qemu-$(rpm -qp --qf '%{ARCH}' "$rpm")-static")
unpacked="$work/unpacked"
dpkg-deb -x "$deb" "$unpacked"
# The program says the package's version and, built from a git checkout, the commit it was.
said="$("${emulator[@]}" "$unpacked/usr/bin/carvemontrix-cli" --version)" ||
  fail "the packaged program does not run"
expected="carvemontrix-cli $(dpkg-deb --field "$deb" Version)"
if head="$(git -C "$root" rev-parse --short=7 HEAD 2>/dev/null)"; then expected+=" ($head"; fi
[[ "$said" == "$expected"* ]] || fail "the packaged program says '$said', not '$expected...'"
# It finds its list of well-known services where the package put it, beside its bin folder.
printf '<html><iframe src="https://www.youtube.com/embed/x"></iframe></html>\n' >"$work/video.html"
census="$("${emulator[@]}" "$unpacked/usr/bin/carvemontrix-cli" -n --census "$work/video.html" 2>&1)" ||
  fail "the packaged program's census failed: $census"
grep -q '^    why: well-known service' <<<"$census" ||
  fail "the packaged program's census knows no well-known service: $census"

# Installed into an empty root with dpkg, its maintainer scripts run by the build machine's
# dpkg and deb-systemd-helper against that root (DPKG_ROOT): nothing is enabled; an upgrade
# keeps the timer as the admin left it; removal disables it, and the purge leaves only the file
# the admin added. systemctl --root enables the timer as the admin would.
target="$work/deb-root"
mkdir -p "$target/var/lib/dpkg/info" "$target/var/lib/dpkg/updates"
touch "$target/var/lib/dpkg/status"
dpkg_root() {
  dpkg --root="$target" --force-script-chrootless --force-architecture --log=/dev/null "$@" \
    >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg $*"; }
}
link="$target/etc/systemd/system/timers.target.wants/carvemontrix-check.timer"
# What is left in ROOT outside the package manager's records at DATABASE: files, links, and
# folders of the package's name (systemd's own folders are made by enabling).
left() {
  (cd "$1" && find . -path "./$2" -prune -o \( ! -type d -o -name '*carvemontrix*' \) -print |
    sed 's|^\./||' | LC_ALL=C sort | paste -sd ' ')
}
dpkg_root -i "$deb"
[ -x "$target/usr/bin/carvemontrix-cli" ] || fail "dpkg --root did not install the program"
[ ! -e "$link" ] && [ ! -L "$link" ] || fail "installing the .deb enabled the timer"
dpkg_root -i "$deb"
[ ! -L "$link" ] || fail "upgrading the .deb enabled the timer"
systemctl --root="$target" --quiet enable carvemontrix-check.timer
[ -L "$link" ] || fail "systemctl --root made no link"
dpkg_root -i "$deb"
[ -L "$link" ] || fail "upgrading the .deb disabled the timer the admin enabled"
echo /var/www/html >>"$target/etc/carvemontrix/check-roots"
echo 'host:youtube.com' >"$target/etc/carvemontrix/keep-list"
dpkg_root --remove carvemontrix-cli
[ ! -L "$link" ] || fail "removing the .deb left the timer's link"
[ -n "$(grep -x /var/www/html "$target/etc/carvemontrix/check-roots")" ] ||
  fail "removing the .deb lost the admin's list of roots"
dpkg_root --purge carvemontrix-cli
[ "$(left "$target" var/lib/dpkg)" = "etc/carvemontrix etc/carvemontrix/keep-list" ] ||
  fail "the purge left: $(left "$target" var/lib/dpkg)"

# Installed into an empty root with rpm and erased: only the admin's own file and the list of
# roots the admin changed (saved as .rpmsave, as rpm does) are left. The root has no shell, so
# the scriptlets are run below instead.
target="$work/rpm-root"
mkdir -p "$target"
rpm_root() {
  rpm --root="$target" --nodeps --noscripts "$@" >"$work/rpm.log" 2>&1 ||
    { cat "$work/rpm.log" >&2; fail "rpm $*"; }
}
rpm_root -i --ignorearch "$rpm"
[ -x "$target/usr/bin/carvemontrix-cli" ] || fail "rpm --root did not install the program"
echo /var/www/html >>"$target/etc/carvemontrix/check-roots"
echo 'host:youtube.com' >"$target/etc/carvemontrix/keep-list"
rpm_root -e carvemontrix-cli
database="$(rpm --root="$target" --eval '%{_dbpath}')"
leftover="$(left "$target" "${database#/}")"
[ "$leftover" = "etc/carvemontrix etc/carvemontrix/check-roots.rpmsave etc/carvemontrix/keep-list" ] ||
  fail "erasing the .rpm left: $leftover"

# The .rpm's scriptlets, as rpm runs them with the count of installed versions after the step,
# with a systemctl that writes down what it is asked: a first installation applies the preset
# (off on Fedora and RHEL), an upgrade starts nothing but the timer that runs, a removal stops
# and disables both units.
mkdir "$work/bin"
printf '#!/bin/sh\necho "$*" >>"%s"\n' "$work/systemctl.log" >"$work/bin/systemctl"
chmod +x "$work/bin/systemctl"
while IFS=: read -r scriptlet count expected; do
  : >"$work/systemctl.log"
  PATH="$work/bin:$PATH" sh -c "$(rpm -qp --qf "%{$scriptlet}" "$rpm")" "$scriptlet" "$count"
  got="$(paste -sd '|' "$work/systemctl.log")"
  [ "$got" = "$expected" ] || fail "%$scriptlet $count runs systemctl '$got', not '$expected'"
done <<CASES
POSTIN:1:--no-reload preset carvemontrix-check.timer
POSTIN:2:
PREUN:1:
PREUN:0:--no-reload disable --now carvemontrix-check.timer carvemontrix-check.service
POSTUN:1:daemon-reload|try-restart carvemontrix-check.timer
POSTUN:0:
CASES

# The completions, in a folder of their own, for the paths. Bash: loaded as bash-completion
# loads it when the command is first completed (from $XDG_DATA_DIRS/bash-completion/completions),
# then asked as bash asks it: COMP_WORDS are the words so far, the last being the one completed.
paths="$work/paths"
mkdir -p "$paths/site"
touch "$paths/a b.html" "$paths/-x.htm"
bash_candidates() {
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
  got="$(bash_candidates "${typed[@]}")"
  [ "$got" = "$expected" ] || fail "bash completing '$words': '$got', not '$expected'"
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

# Zsh: an interactive zsh on a terminal of its own (zpty), with the package's folder first in
# $fpath and compinit, is typed the line and a Tab; compadd, wrapped, prints each candidate it
# is given. The line is then cleared and a marker printed, which ends the reading.
zsh_candidates() {
  (cd "$paths" && zsh -f -c '
    zmodload zsh/zpty
    zpty z zsh -f -i
    zpty -w z "PS1=; fpath=($1 \$fpath); autoload -Uz compinit; compinit -u -D; print \"<<\"ready\">>\""
    while zpty -r z line; do [[ $line == *"<<ready>>"* ]] && break; done
    zpty -w z "compadd() { local -a m; if (( \${@[(I)-[OAD]*]} )); then builtin compadd \"\$@\"; return; fi
      builtin compadd -O m \"\$@\"; print -rl -- \${m/#/\"<<\"\"m>>\"}; builtin compadd \"\$@\"; }"
    zpty -w -n z "carvemontrix-cli $2"$'\''\t'\''
    zpty -w z $'\''\C-u'\''"print \"<<\"end\">>\""
    out=
    while zpty -r z line; do out+=$line; [[ $line == *"<<end>>"* ]] && break; done
    zpty -d z
    print -r -- "${out//$'\''\r'\''/}" | grep -a -o "<<m>>.*" | sed "s/^<<m>>//" | LC_ALL=C sort -u | paste -sd "|"
  ' zsh "$unpacked/usr/share/zsh/vendor-completions" "$1")
}
while IFS=: read -r line expected; do
  got="$(zsh_candidates "$line")"
  [ "$got" = "$expected" ] || fail "zsh completing '$line': '$got', not '$expected'"
done <<CASES
--jo:--jobs
--keep-:--keep-file|--keep-iframes|--keep-links|--keep-scripts
--d:--diff|--dry-run
--jobs :$jobs
-j :$jobs
-rj :$jobs
--jobs=:$jobs
-j 1 --max-size 64:64G|64K|64M
--max-size x:
:-x.htm|a\ b.html|site
a:a\ b.html
--backup-dir s:site
--keep-file :-x.htm|a\ b.html|site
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
echo "package ok: $(basename "$deb") ($(du -k "$deb" | cut -f1) KiB), $(basename "$rpm")" \
  "($(du -k "$rpm" | cut -f1) KiB), $said"
