#!/usr/bin/env bash
# Installs the Debian/Ubuntu packages a build needs, only those that are missing.
#   setup.sh native    compilers, CMake, GoogleTest, Google Benchmark
#   setup.sh fuzz      clang 14 with libFuzzer and the sanitizer runtimes
set -euo pipefail

need=()
want() { for p in "$@"; do dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || need+=("$p"); done; }

for group in "$@"; do
  case "$group" in
    native) want g++ cmake make googletest libgtest-dev libbenchmark-dev dpkg-dev ;;
    fuzz) want clang-14 libclang-rt-14-dev ;;
    *) echo "setup.sh: unknown group $group" >&2; exit 2 ;;
  esac
done

if ((${#need[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "== installing: ${need[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${need[@]}"
fi
