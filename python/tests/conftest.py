"""What the package's tests share: the tool of the same build (the package
must give its bytes), the project's fixture files, and small BMP builders.

The build's CTest run sets BMPCODEC_TOOL, BMPCODEC_FIXTURES (the small
fixtures of every kind the reader takes), BMPCODEC_CRASHERS (inputs that
once broke the reader) and BMPCODEC_ORACLE (files written by ImageMagick and
Pillow, with their own decodes), and puts the build's package on PYTHONPATH.
"""
import os
import struct
import subprocess

import numpy as np
import pytest


def _folder(variable):
    folder = os.environ.get(variable)
    if not folder or not os.path.isdir(folder):
        pytest.skip(f"{variable} does not name a folder")
    return folder


def fixture_files():
    folder = os.environ.get("BMPCODEC_FIXTURES", "")
    return sorted(os.path.join(folder, name) for name in os.listdir(folder)) if os.path.isdir(folder) else []


def crasher_files():
    folder = os.environ.get("BMPCODEC_CRASHERS", "")
    if not os.path.isdir(folder):
        return []
    return sorted(os.path.join(folder, name) for name in os.listdir(folder) if name.lower().endswith(".bmp"))


def oracle_cases():
    """(name, width, height, channels, bmp path, expected pixels path) from the oracle manifest."""
    folder = os.environ.get("BMPCODEC_ORACLE", "")
    manifest = os.path.join(folder, "manifest.txt")
    if not os.path.isfile(manifest):
        return []
    cases = []
    with open(manifest) as lines:
        for line in lines:
            fields = line.split()
            if fields:
                name, width, height, channels, _alpha, _oracle, bmp, expected = fields[:8]
                cases.append((name, int(width), int(height), int(channels), os.path.join(folder, bmp),
                              os.path.join(folder, expected)))
    return cases


@pytest.fixture(scope="session")
def tool():
    """Runs the bmpcodec program of the same build."""
    program = os.environ.get("BMPCODEC_TOOL")
    if not program or not os.access(program, os.X_OK):
        pytest.skip("BMPCODEC_TOOL does not name the bmpcodec program")

    def run(*args, check=True):
        result = subprocess.run([program, *map(str, args)], capture_output=True, text=True, timeout=300)
        if check:
            assert result.returncode == 0, f"bmpcodec {' '.join(map(str, args))}: {result.stderr}"
        return result

    return run


def bmp_file(width, height, bits, pixel_bytes, palette=b"", compression=0, masks=b"", header_size=40):
    """A BMP of a 40-byte (or longer, zero-padded) information header: rows
    as stored (bottom first, padded), palette entries as blue, green, red, 0."""
    info = struct.pack("<IiiHHIIiiII", header_size, width, height, 1, bits, compression, len(pixel_bytes), 2835,
                       2835, len(palette) // 4, 0) + masks
    info += bytes(header_size - 40) if header_size > 40 else b""
    offset = 14 + len(info) + len(palette)
    return b"BM" + struct.pack("<IHHI", offset + len(pixel_bytes), 0, 0, offset) + info + palette + pixel_bytes


def bmp32(pixels):
    """A bottom-up 32-bit BMP of an H x W x 4 array of (b, g, r, fourth byte)."""
    height, width = pixels.shape[:2]
    return bmp_file(width, height, 32, np.ascontiguousarray(pixels[::-1]).tobytes())


def noise(shape, seed=1):
    return np.random.default_rng(seed).integers(0, 256, shape, dtype=np.uint8)
