#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: once in a plain build with GCC,
# once under AddressSanitizer and UndefinedBehaviorSanitizer built with clang, so that both compilers
# keep building the tree. Fails first when a C++ file differs from .clang-format. Ends with ctest's
# summary.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
jobs="$(nproc)"

# Every C++ file follows .clang-format.
"$root/scripts/check-format.sh"

"$root/scripts/build.sh" "$root/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo
(cd "$root/build-test" && ctest --output-on-failure --parallel "$jobs" --timeout 300)

"$root/scripts/build.sh" "$root/build-sanitize" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DQK_SANITIZE=ON -DQK_BUILD_BENCH=OFF
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd "$root/build-sanitize" && ctest --output-on-failure --parallel "$jobs" --timeout 600)
