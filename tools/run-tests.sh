#!/usr/bin/env bash
# Builds everything with the sanitizers (the dev preset) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/install-deps.sh
cmake --preset dev
cmake --build --preset dev
ctest --preset dev
