#!/usr/bin/env bash
# Sets up a fresh machine, builds the game and plays it: in a window where a display exists,
# otherwise headless with the built-in player (it says so). Extra arguments go to `mirrorshot play`.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target mirrorshot
exec ./build/release/app/mirrorshot play "$@"
