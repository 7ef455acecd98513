#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer (the dev preset) and
# runs every test, then runs the concurrency tests again under ThreadSanitizer (the tsan preset).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/install-deps.sh
cmake --preset dev
cmake --build --preset dev
ctest --preset dev
cmake --preset tsan
cmake --build --preset tsan
ctest --preset tsan --no-tests=ignore
