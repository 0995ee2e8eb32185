#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it. Arguments go to the game
# (for instance --simulator).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQK_BUILD_TESTS=OFF -DQK_BUILD_BENCH=OFF
exec "$root/build/app/freecell" "$@"
