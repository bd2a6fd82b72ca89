#!/usr/bin/env bash
# The main job: installs what the module and bmpcodec need, builds only
# those two, then converts the project's sample images through the module
# with the bmpcodec host program: every sample PNG to BMP at each output
# depth, and every BMP back to PNG.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh tool
cmake --preset tool >/dev/null
cmake --build --preset tool -j "$(nproc)"

bmpcodec=build/tool/bin/bmpcodec
out=build/demo
rm -rf "$out"
echo
"$bmpcodec" samples "$out/samples" >/dev/null
for depth in auto 8 8rle 16 24 32; do
  "$bmpcodec" encode "$out/samples" -o "$out/bmp-$depth" --depth "$depth"
  "$bmpcodec" decode "$out/bmp-$depth" -o "$out/png-from-bmp-$depth"
done
echo
"$bmpcodec" info "$out"/bmp-*/rings.bmp | grep -v '^  '
echo
echo "Samples:        $out/samples/*.png"
echo "PNG to BMP:     $out/bmp-{auto,8,8rle,16,24,32}/*.bmp"
echo "BMP to PNG:     $out/png-from-bmp-{auto,8,8rle,16,24,32}/*.png"
