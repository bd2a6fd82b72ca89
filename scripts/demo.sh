#!/usr/bin/env bash
# The main job: set up, build, and run the reference host program against
# the module, as a host application would load it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh
cmake --preset linux64 >/dev/null
cmake --build --preset linux64 -j "$(nproc)"
build/linux64/bin/bmpcodec classes
