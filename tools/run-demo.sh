#!/usr/bin/env bash
# Builds the release library and runs the live demo.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/install-deps.sh
cmake --preset release
cmake --build --preset release --target corvane_topic_demo
cd build/release/tools/topic_demo
./corvane_topic_demo
