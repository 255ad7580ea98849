#!/usr/bin/env bash
# Fails when a host source file is not formatted by .clang-format (generated files excepted).
# With --fix, formats them in place.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files 'host/*.cpp' 'host/*.hpp' | grep -v '\.gen\.' || true)
if [[ ${1:-} == --fix ]]; then
  clang-format -i "${files[@]}"
  exit 0
fi
clang-format --dry-run --Werror "${files[@]}"
echo "format: ${#files[@]} host files formatted"
