#!/usr/bin/env bash
# The main job: set up, build, then convert the project's sample images
# through the module with the bmpcodec host program: every sample PNG to BMP
# at each of the five output depths, and every BMP back to PNG.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh
cmake --preset linux64 >/dev/null
cmake --build --preset linux64 -j "$(nproc)"

bmpcodec=build/linux64/bin/bmpcodec
out=build/demo
rm -rf "$out"
echo
"$bmpcodec" samples "$out/samples" >/dev/null
for depth in 8 8rle 16 24 32; do
  "$bmpcodec" encode "$out/samples" -o "$out/bmp-$depth" --depth "$depth"
  "$bmpcodec" decode "$out/bmp-$depth" -o "$out/png-from-bmp-$depth"
done
echo
"$bmpcodec" info "$out"/bmp-*/rings.bmp | grep -v '^  '
echo
echo "Samples:        $out/samples/*.png"
echo "PNG to BMP:     $out/bmp-{8,8rle,16,24,32}/*.bmp"
echo "BMP to PNG:     $out/png-from-bmp-{8,8rle,16,24,32}/*.png"
