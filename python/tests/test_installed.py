"""The package as `cmake --install` lays it out (its component beside the
module's): imported from the installed folder alone (no build tree on the
path), it loads the installed module."""
import os
import pathlib
import subprocess
import sys

import pytest

SCRIPT = """
import sys, numpy as np, bmpcodec, bmpcodec.pillow, bmpcodec.batch
from PIL import Image
pixels = np.arange(60, dtype=np.uint8).reshape(4, 5, 3)
bmpcodec.write(pixels, "x.bmp", depth="8rle")
bmpcodec.pillow.register()
assert Image.open("x.bmp").size == (5, 4)
print(bmpcodec.MODULE_PATH)
print(bmpcodec.__file__)
print(bmpcodec.read("x.bmp").pixels.shape)
"""


def test_the_installed_package_loads_the_installed_module(tmp_path):
    build = os.environ.get("BMPCODEC_BUILD")
    if not build:
        pytest.skip("BMPCODEC_BUILD does not name the build folder")
    prefix = tmp_path / "prefix"
    for component in ("module", "python"):
        subprocess.run([os.environ.get("BMPCODEC_CMAKE", "cmake"), "--install", build, "--prefix", prefix,
                        "--component", component], check=True, capture_output=True, timeout=300)
    sites = list(prefix.glob("lib/python3*/dist-packages"))
    assert len(sites) == 1
    environment = {key: value for key, value in os.environ.items() if not key.startswith("PYTHON")}
    environment["PYTHONPATH"] = str(sites[0])
    result = subprocess.run([sys.executable, "-s", "-c", SCRIPT], cwd=tmp_path, env=environment, capture_output=True,
                            text=True, timeout=300)
    assert result.returncode == 0, result.stderr
    module, package, shape = result.stdout.splitlines()
    assert pathlib.Path(module) == prefix / "lib" / "bmpcodec" / "libbmpcodec.so"
    assert pathlib.Path(package).is_relative_to(sites[0])
    assert shape == "(4, 5)"
