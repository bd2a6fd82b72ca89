#!/usr/bin/env bash
# The Debian package as a user gets it: made with cpack from a configured
# build, installed with dpkg, one file converted with the installed program
# (which must find its module in /usr/lib/bmpcodec) and, when the build has
# the Python package, read through the installed package with Debian's
# python3 and nothing else on its path; then removed again.
# Usage: scripts/package-test.sh BUILD_DIR   (needs root, as in CI)
set -euo pipefail
build=$(cd "$1" && pwd)
if [ "$(id -u)" -ne 0 ]; then
  echo "package test skipped: dpkg -i needs root" >&2
  exit 0
fi
if [ "$(dpkg-query -W -f='${Status}' bmpcodec 2>/dev/null)" = "install ok installed" ]; then
  echo "package test: a bmpcodec package is already installed; it is left alone" >&2
  exit 1
fi
scratch=$(mktemp -d)
# dpkg, waiting while another package manager holds its lock (other jobs of
# the machine may be installing packages).
dpkg_waiting() {
  local tries=0
  while ! dpkg "$@" >"$scratch/dpkg.log" 2>&1; do
    if ! grep -q "lock" "$scratch/dpkg.log" || [ "$tries" -ge 300 ]; then
      cat "$scratch/dpkg.log" >&2
      return 1
    fi
    tries=$((tries + 1))
    sleep 1
  done
}
cleanup() {
  dpkg_waiting -P bmpcodec || true
  rm -rf "$scratch"
}
trap cleanup EXIT

(cd "$build" && cpack -G DEB -B "$scratch/package" >/dev/null)
deb=$(ls "$scratch"/package/bmpcodec_*.deb)
echo "package: $(basename "$deb")"
dpkg-deb --info "$deb" | grep -E '^ (Depends|Installed-Size):'
dpkg_waiting -i "$deb"

bmpcodec=/usr/bin/bmpcodec
[ -x "$bmpcodec" ] || { echo "the package put no $bmpcodec" >&2; exit 1; }
[ -f /usr/lib/bmpcodec/libbmpcodec.so ] || { echo "no module in /usr/lib/bmpcodec" >&2; exit 1; }
cd "$scratch"
"$bmpcodec" --version
"$bmpcodec" samples samples >/dev/null
"$bmpcodec" encode samples/rings.png rings.bmp -q
"$bmpcodec" decode rings.bmp rings.png -q
"$bmpcodec" info rings.bmp | grep -q "320 x 240, 24 bits per pixel"
[ "$(head -c 4 rings.png | tail -c 3)" = PNG ] || { echo "the decoded file is not a PNG" >&2; exit 1; }
if [ -d "$build/python/bmpcodec" ]; then
  env -u PYTHONPATH /usr/bin/python3 -s - <<'PYTHON'
import bmpcodec, bmpcodec.batch, bmpcodec.pillow
from PIL import Image
assert bmpcodec.MODULE_PATH == "/usr/lib/bmpcodec/libbmpcodec.so", bmpcodec.MODULE_PATH
assert bmpcodec.__file__.startswith("/usr/lib/python3"), bmpcodec.__file__
image = bmpcodec.read("rings.bmp")
assert image.pixels.shape == (240, 320, 3), image.pixels.shape
bmpcodec.pillow.register()
with Image.open("rings.bmp") as opened:
    assert opened.size == (320, 240) and opened.format == "BMP"
print("python package:", bmpcodec.__file__)
PYTHON
fi
dpkg_waiting -P bmpcodec
[ ! -e /usr/bin/bmpcodec ] || { echo "dpkg -P left /usr/bin/bmpcodec" >&2; exit 1; }
if env -u PYTHONPATH /usr/bin/python3 -s -c "import bmpcodec" 2>/dev/null; then
  echo "dpkg -P left the bmpcodec Python package" >&2
  exit 1
fi
echo "package test passed: built, installed, converted a file, removed"
