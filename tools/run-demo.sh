#!/usr/bin/env bash
# The live demo: builds the release library, the C demo program and the corvane-equipment GEM
# equipment, starts two equipments on free 127.0.0.1 ports and runs the demo against them
# (tools/gemhost_demo/run_with_equipment.sh says how), then stops the equipments.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target corvane_gemhost_demo corvane-equipment
exec bash tools/gemhost_demo/run_with_equipment.sh build/release/tools/gemhost_demo/corvane_gemhost_demo \
  --equipment build/release/tools/equipment/corvane-equipment
