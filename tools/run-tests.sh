#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer (the dev preset) and
# runs every test, builds everything optimised (the release preset, whose optimiser warns where
# the debug build does not), then runs the concurrency tests again under ThreadSanitizer (the
# tsan preset).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/install-deps.sh
cmake --preset dev
cmake --build --preset dev
ctest --preset dev
cmake --preset release
cmake --build --preset release
cmake --preset tsan
cmake --build --preset tsan
ctest --preset tsan --no-tests=ignore
