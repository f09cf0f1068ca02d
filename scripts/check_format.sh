#!/usr/bin/env bash
# Checks that every C and C++ file of the repository is as clang-format 14 writes it with the
# repository's .clang-format; names each file that is not and fails. With --fix, rewrites them.
#   scripts/check_format.sh          check
#   scripts/check_format.sh --fix    reformat in place
set -euo pipefail
cd "$(dirname "$0")/.."

fix=""
case "${1:-}" in
  "") ;;
  --fix) fix=1 ;;
  *) echo "check_format: unknown argument: $1 (--fix or nothing)" >&2; exit 2 ;;
esac

format=clang-format-14
command -v "$format" >/dev/null || { echo "check_format: $format is missing (scripts/setup.sh format)" >&2; exit 2; }

# The files git tracks, so that nothing a build or a test left in the tree is read; NUL-separated,
# so that any name passes whole, and each given after "--".
if [ -n "$fix" ]; then
  git ls-files -z -- '*.c' '*.cpp' '*.h' | xargs -0 -r "$format" --style=file -i --
  exit 0
fi
unformatted=()
while IFS= read -r -d '' file; do
  if ! "$format" --style=file --dry-run --Werror -- "$file" >/dev/null 2>&1; then
    unformatted+=("$file")
  fi
done < <(git ls-files -z -- '*.c' '*.cpp' '*.h')
if ((${#unformatted[@]})); then
  printf 'check_format: not as clang-format writes it: %s\n' "${unformatted[@]}" >&2
  echo "check_format: ${#unformatted[@]} files; scripts/check_format.sh --fix rewrites them" >&2
  exit 1
fi
echo "format ok"
