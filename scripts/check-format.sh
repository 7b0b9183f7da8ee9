#!/usr/bin/env bash
# Checks that the tracked C++ sources and headers (or the files given) are formatted as
# .clang-format says, with clang-format --dry-run -Werror. Names each file it would
# change and fails if there is one; changes nothing (make format does that).
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang-format >/dev/null 2>&1; then
    echo "check-format: clang-format is missing (bash scripts/setup-deps.sh installs it)" >&2
    exit 1
fi

if [ $# -gt 0 ]; then
    files=("$@")
else
    mapfile -t files < <(git ls-files '*.cpp' '*.h')
fi

unformatted=()
for file in "${files[@]}"; do
    clang-format --dry-run -Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
done

if [ ${#unformatted[@]} -gt 0 ]; then
    printf 'check-format: not formatted: %s\n' "${unformatted[@]}" >&2
    echo "check-format: ${#unformatted[@]} of ${#files[@]} files differ from .clang-format;" \
        "make format mends them" >&2
    exit 1
fi
echo "check-format: all ${#files[@]} files formatted"
