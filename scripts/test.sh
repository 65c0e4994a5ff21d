#!/usr/bin/env bash
# Sets up a fresh machine, builds the dev preset (warnings as errors, AddressSanitizer + UBSan) and
# runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev
ctest --preset dev -j "$(nproc)"
