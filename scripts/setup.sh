#!/usr/bin/env bash
# Installs the Debian/Ubuntu packages a build needs, only those that are missing.
#   setup.sh native    compilers, CMake, GoogleTest, Google Benchmark, Gumbo (a test's HTML parser)
#   setup.sh fuzz      clang 14 with libFuzzer and the sanitizer runtimes
#   setup.sh format    clang-format 14, which scripts/check_format.sh runs
#   setup.sh package   what builds and checks the .deb and the .rpm: lintian, rpmbuild, rpmlint,
#                      man, bash-completion, zsh, file, systemctl (offline, for --root)
#   setup.sh aarch64   the cross compiler for 64-bit ARM Linux and qemu-user to run its programs
#   setup.sh windows   mingw-w64 for 32-bit Windows, Wine (32-bit), Xvfb, the ru_RU.UTF-8 locale,
#                      Python 3, chmcmd, NSIS and unzip for the desktop program and its packages
set -euo pipefail

need=()
want() { for p in "$@"; do dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || need+=("$p"); done; }

for group in "$@"; do
  case "$group" in
    native) want g++ cmake make pkg-config googletest libgtest-dev libbenchmark-dev dpkg-dev libgumbo-dev ;;
    fuzz) want clang-14 libclang-rt-14-dev ;;
    format) want clang-format-14 ;;
    package) want lintian rpm rpmlint man-db bash-completion zsh file systemd ;;
    aarch64) want g++-aarch64-linux-gnu qemu-user-static ;;
    windows)
      want g++-mingw-w64-i686 wine wine64 wine32:i386 xvfb xauth locales
      # The desktop program's images and help file, and its packages.
      want python3 fp-utils nsis unzip
      windows=1
      ;;
    *) echo "setup.sh: unknown group $group" >&2; exit 2 ;;
  esac
done

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

if ((${#need[@]})); then
  # wine32 comes from the i386 half of the archive.
  if [ -n "${windows:-}" ] && ! dpkg --print-foreign-architectures | grep -x i386 >/dev/null; then
    $sudo dpkg --add-architecture i386
  fi
  echo "== installing: ${need[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${need[@]}"
fi

# Wine takes its ANSI code page from the locale: ru_RU.UTF-8 gives 1251, the desktop program's.
if [ -n "${windows:-}" ] && ! locale -a 2>/dev/null | grep -ix 'ru_RU.utf-\?8' >/dev/null; then
  echo "== generating the ru_RU.UTF-8 locale"
  if grep -q '^# *ru_RU.UTF-8 UTF-8' /etc/locale.gen; then
    $sudo sed -i 's/^# *\(ru_RU.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  elif ! grep -q '^ru_RU.UTF-8 UTF-8' /etc/locale.gen; then
    echo 'ru_RU.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
  fi
  $sudo locale-gen >/dev/null
fi
