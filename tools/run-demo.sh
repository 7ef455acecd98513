#!/usr/bin/env bash
# The live demo: builds the release library, the C demo program and the corvane-secs console,
# starts the console as a scripted GEM equipment on free 127.0.0.1 ports and runs the demo
# against it (tools/gemhost_demo/run_with_equipment.sh says how), then stops the equipment.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target corvane_gemhost_demo corvane-secs
exec bash tools/gemhost_demo/run_with_equipment.sh build/release/tools/gemhost_demo/corvane_gemhost_demo \
  --console build/release/tools/secs-console/corvane-secs
