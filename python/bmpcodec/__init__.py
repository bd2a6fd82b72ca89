"""BMP files to and from NumPy arrays through the BMP codec module.

The module is driven exactly as a host application drives it: loaded by
path and used through its exports, with a host session and a codec instance
of its own for every call. The interpreter is let go while the module
works, so that threads read and write in parallel.

    image = bmpcodec.read("scan.bmp")          # Image: .pixels, .palette, .dpi, ...
    data = bmpcodec.write(pixels, depth="8rle")
    bmpcodec.info("scan.bmp")                  # what `bmpcodec info --json` says

``bmpcodec.pillow.register()`` makes Pillow read and write BMPs through the
module; ``python3 -m bmpcodec.batch`` converts many files on a Dask cluster.
"""
import json
import os

import numpy as np

from . import _layout
from ._errors import BmpError
from ._files import pending_output
from . import _native

__all__ = ["BmpError", "Image", "info", "read", "write", "MAX_PIXELS", "ERR_GENERIC", "ERR_OUT_OF_MEMORY",
           "ERR_END_OF_DATA"]
__version__ = _layout.VERSION

#: The codec module this package drives.
MODULE_PATH = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), _layout.MODULE))
_native.load(MODULE_PATH)

ERR_GENERIC = _native.ERR_GENERIC
ERR_OUT_OF_MEMORY = _native.ERR_OUT_OF_MEMORY
ERR_END_OF_DATA = _native.ERR_END_OF_DATA

#: Images of more pixels are refused (BmpError, ERR_OUT_OF_MEMORY) before
#: their memory is taken: a small hostile file can claim a huge image.
MAX_PIXELS = 1 << 30

KINDS = ("auto", "rgb", "rgba", "indexed")
DEPTHS = ("auto", "8", "8rle", "16", "24", "32")


class Image:
    """A BMP as read through the module.

    pixels          uint8 array, top row first: H x W x 3 (RGB), H x W x 4 (RGBA)
                    or H x W (palette indices)
    palette         N x 3 uint8 array of red, green, blue for palette indices
                    (every entry an index names), else None
    dpi             (x, y) resolution; 72 when the file gives none
    bits_per_pixel  as stored in the file: 1, 2, 4, 8, 16, 24 or 32
    compression     "none", "rle8", "rle4", "bitfields" or "alpha-bitfields"
    header_size     bytes of the information header: 12, 16 to 64, 108 or 124
    """

    __slots__ = ("pixels", "palette", "dpi", "bits_per_pixel", "compression", "header_size")

    def __init__(self, pixels, palette, dpi, bits_per_pixel, compression, header_size):
        self.pixels = pixels
        self.palette = palette
        self.dpi = dpi
        self.bits_per_pixel = bits_per_pixel
        self.compression = compression
        self.header_size = header_size

    @property
    def kind(self):
        """"rgb", "rgba" or "indexed": what ``pixels`` holds."""
        if self.pixels.ndim == 2:
            return "indexed"
        return "rgba" if self.pixels.shape[2] == 4 else "rgb"

    def __repr__(self):
        height, width = self.pixels.shape[:2]
        return (f"<bmpcodec.Image {width}x{height} {self.kind} from {self.bits_per_pixel} bits per pixel, "
                f"{self.compression}>")


def _bytes_or_path(source):
    """A path as str, or an object lending its bytes (bytes, bytearray,
    memoryview, any other buffer); a binary file object is read from where it
    stands to its end."""
    if isinstance(source, (str, os.PathLike)):
        return os.fsdecode(os.fspath(source))
    reader = getattr(source, "read", None)
    if reader is not None:
        data = reader()
        if not isinstance(data, (bytes, bytearray, memoryview)):
            raise TypeError("the file object must be opened in binary mode")
        return data
    try:
        memoryview(source)
    except TypeError:
        raise TypeError(f"a BMP source is a path, bytes, bytearray, memoryview or binary file object, "
                        f"not {type(source).__name__}") from None
    return source


def read(source, kind="auto"):
    """Reads a BMP into an Image.

    source  a path, bytes, bytearray, memoryview, or binary file object
    kind    "auto": palette indices for palette images, RGBA for images with
            alpha, RGB otherwise; "rgb", "rgba" (alpha 255 where the image has
            none) or "indexed" (palette images only)

    A fourth byte that is zero in every pixel is taken as unused: such an
    image is RGB for "auto" and opaque for "rgba". Raises BmpError with the
    module's result code and reason for a file it refuses.
    """
    pixels, palette, dpi, bits, compression, header_size = _native.read(_bytes_or_path(source), kind, MAX_PIXELS)
    return Image(pixels, palette, dpi, bits, compression, header_size)


def info(source):
    """What the headers of a BMP say and whether the module reads it: the
    object of `bmpcodec info --json` as a dict ("readable", "width",
    "bitsPerPixel", ..., and "reason" for a file it refuses)."""
    data = _bytes_or_path(source)
    name = data if isinstance(data, str) else getattr(source, "name", None)
    report = json.loads(_native.info(data, name if isinstance(name, str) else ""))
    if not isinstance(name, str):
        report["file"] = None
    return report


def _palette_of(palette, indices):
    if palette is None:
        return None
    entries = np.asarray(palette)
    if entries.dtype.kind not in "ui" or entries.ndim != 2 or entries.shape[1] != 3:
        raise ValueError("the palette must be N x 3 integers (red, green, blue)")
    if entries.size and (entries.min() < 0 or entries.max() > 255):
        raise ValueError("palette values run from 0 to 255")
    if indices is not None and indices.size and int(indices.max()) >= len(entries):
        raise ValueError(f"an index names entry {int(indices.max())} of a palette of {len(entries)}")
    return entries.astype(np.uint8)


def _dpi_of(dpi):
    if dpi is None:
        return 72, 72
    x, y = (dpi, dpi) if np.isscalar(dpi) else dpi
    x, y = int(round(x)), int(round(y))
    if x < 1 or y < 1:
        raise ValueError("a resolution is at least 1 dpi")
    return x, y


def write(array, target=None, depth="24", palette=None, dpi=None, *, header=None):
    """Writes an image as a BMP through the module, as `bmpcodec encode` does.

    array    uint8, H x W x 3 (RGB), H x W x 4 (RGBA) or H x W (palette
             indices, with ``palette`` N x 3); C-contiguous or strided
    target   None (the file is returned as bytes), a path, or a binary file object
    depth    "24", "32" (keeps alpha), "16" (5-5-5), "8" or "8rle" (an image
             of at most 256 colours with its own palette, losslessly; one of
             more colours dithered to the 3-3-2 palette), or "auto": 32 bits
             when any pixel is not opaque, 8 with the image's own palette for
             at most 256 colours, else 24
    dpi      a number or (x, y); 72 when None
    header   at 32 bits: 124 (the default; bit fields for every channel and
             sRGB, which every reader takes as alpha) or 40 (the classic header)

    A path is written to a temporary file beside it that replaces it only
    when complete: a failed write leaves an existing file untouched.
    """
    if target is not None and not isinstance(target, (str, os.PathLike)) and not hasattr(target, "write"):
        raise TypeError(f"a target is None, a path or a binary file object, not {type(target).__name__}")
    if header not in (None, 40, 124):
        raise ValueError(f"header must be 40 or 124, not {header!r}")
    if not isinstance(target, (str, os.PathLike)):
        data = _encode(array, None, depth, palette, dpi, header)
        if target is None:
            return data
        target.write(data)
        return None
    with pending_output(os.fsdecode(os.fspath(target))) as temporary:
        _encode(array, temporary, depth, palette, dpi, header)
    return None


def _encode(array, path, depth="24", palette=None, dpi=None, header=None):
    """write() without the temporary file: into ``path`` as it is, or
    returned as bytes when ``path`` is None."""
    pixels = np.asarray(array)
    if pixels.dtype != np.uint8:
        raise TypeError(f"the image must be an array of uint8, not {pixels.dtype}")
    if pixels.ndim == 2 and palette is None:
        raise ValueError("an H x W array of palette indices needs a palette")
    entries = _palette_of(palette, pixels if pixels.ndim == 2 else None)
    x_dpi, y_dpi = _dpi_of(dpi)
    return _native.write(pixels, str(depth), entries, x_dpi, y_dpi, header == 40, path)
