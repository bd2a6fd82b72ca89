#!/usr/bin/env bash
# Builds and runs every test on every target: Linux x86-64, Linux 32-bit,
# 32- and 64-bit Windows under wine, Linux ARM64 under qemu, an ASan+UBSan
# build, an optimised clang build, and a bounded fuzz run; the linux64 run
# also builds, installs and removes the Debian package.
# Usage: scripts/test.sh [preset...]   (default: all of them)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(linux64 linux32 win32 win64 arm64 asan clang fuzz)
jobs=$(nproc)

for preset in "${presets[@]}"; do
  echo "=== $preset ==="
  started=$SECONDS
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  if [ "$preset" = fuzz ]; then
    scripts/fuzz.sh --bounded
  else
    ctest --preset "$preset" -j "$jobs"
  fi
  # The Debian package, installed and used as on a user's machine.
  if [ "$preset" = linux64 ]; then
    scripts/package-test.sh build/linux64
  fi
  echo "=== $preset: $((SECONDS - started)) s"
done
echo "All tests passed: ${presets[*]}"
