#!/usr/bin/env bash
# Checks that every C++ file git tracks follows .clang-format; lists those that differ and fails.
# With --fix, formats them in place instead.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
if [ "${1:-}" = "--fix" ]; then
  git ls-files -z '*.cpp' '*.hpp' '*.h' | xargs -0 -P "$(nproc)" -n 50 clang-format -i
  exit 0
fi
# clang-format names each file that differs in its warnings ("FILE:LINE:COL: warning: ...").
differ="$(git ls-files -z '*.cpp' '*.hpp' '*.h' | xargs -0 -P "$(nproc)" -n 50 clang-format --dry-run 2>&1 \
  | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning: .*/\1/p' | sort -u)"
if [ -n "$differ" ]; then
  echo "These files differ from .clang-format (scripts/check-format.sh --fix formats them):"
  printf '  %s\n' $differ
  exit 1
fi
