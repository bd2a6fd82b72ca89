"""A Pillow plug-in that reads and writes BMP files through the codec module.

    import bmpcodec.pillow
    bmpcodec.pillow.register()
    image = PIL.Image.open("scan.bmp")          # every kind the module reads
    image.save("out.bmp", depth="8rle")         # "auto", "24", "32", "16", "8", "8rle"

Opening reads only the headers (the module's own parser, and what its reader
offers); the pixels are read on load. Palette files open in mode "P", files
with alpha in "RGBA" (opaque where the fourth byte is unused), the rest in
"RGB". A file the module refuses raises OSError with its reason.
"""
import io
import os

import numpy as np
from PIL import Image, ImageFile, ImagePalette

import bmpcodec

_MODES = {"indexed": "P", "rgba": "RGBA", "rgb": "RGB"}
_KINDS = {mode: kind for kind, mode in _MODES.items()}
# Enough for any header, palette and masks: the rest of the file is read on load.
_HEAD_BYTES = 1 << 16


def _accept(prefix):
    return prefix[:2] == b"BM"


class BmpCodecImageFile(ImageFile.ImageFile):
    format = "BMP"
    format_description = "Windows Bitmap (read through the BMP codec module)"

    def _open(self):
        self._start = self.fp.tell()
        head = self.fp.read(_HEAD_BYTES)
        self.fp.seek(self._start)
        if not _accept(head):
            raise SyntaxError("not a BMP file")
        try:
            kinds, width, height, bits, compression, header_size, dpi, palette = bmpcodec._native.offer(head)
        except bmpcodec.BmpError as error:
            raise SyntaxError(str(error)) from error
        self.mode = _MODES[kinds[0]]
        self._size = (width, height)
        self.info["bits_per_pixel"] = bits
        self.info["compression_name"] = compression
        self.info["header_size"] = header_size
        if dpi[0] > 0 and dpi[1] > 0:
            self.info["dpi"] = dpi
        if self.mode == "P":
            # The palette the reader announces; slots the file does not fill
            # are black, as the module reads them.
            entries = np.zeros((256, 3), np.uint8)
            entries[: len(palette)] = palette
            self.palette = ImagePalette.raw("RGB", entries.tobytes())
        self.tile = []
        self._pending = True

    def _read_source(self):
        if isinstance(self.filename, str) and self.filename and os.path.isfile(self.filename) and self._start == 0:
            return self.filename
        self.fp.seek(self._start)
        return self.fp.read()

    def load(self):
        if getattr(self, "_pending", False):
            try:
                image = bmpcodec.read(self._read_source(), _KINDS[self.mode])
            except bmpcodec.BmpError as error:
                raise OSError(str(error)) from error
            self.load_prepare()
            # Pillow's raw decoder takes bytes only.
            self.frombytes(image.pixels.tobytes(), "raw", self.mode)
            self._pending = False
            if self._exclusive_fp and self._close_exclusive_fp_after_loading:
                self.fp.close()
                self.fp = None
        return Image.Image.load(self)


def _pixels_of(image):
    """The image as bmpcodec.write takes it: (array, palette, default depth)."""
    mode = image.mode
    if mode == "P" and "transparency" in image.info:
        image, mode = image.convert("RGBA"), "RGBA"
    if mode == "1":
        return np.asarray(image, dtype=np.uint8), np.array([[0, 0, 0], [255, 255, 255]], np.uint8), "8"
    if mode == "L":
        grey = np.arange(256, dtype=np.uint8)
        return np.asarray(image), np.stack([grey, grey, grey], axis=1), "8"
    if mode == "P":
        indices = np.asarray(image)
        palette = np.array(image.getpalette("RGB") or [0, 0, 0], np.uint8).reshape(-1, 3)
        needed = int(indices.max()) + 1 if indices.size else 1
        if len(palette) < needed:
            palette = np.concatenate([palette, np.zeros((needed - len(palette), 3), np.uint8)])
        return indices, palette[:256], "8"
    if mode in ("RGBA", "LA", "PA", "La", "RGBa"):
        return np.asarray(image.convert("RGBA")), None, "32"
    if mode in ("RGB", "CMYK", "YCbCr", "LAB", "HSV"):
        return np.asarray(image.convert("RGB")), None, "24"
    raise OSError(f"cannot write mode {mode} as BMP")


def _save(image, fp, filename):
    pixels, palette, default_depth = _pixels_of(image)
    depth = str(image.encoderinfo.get("depth", default_depth))
    try:
        data = bmpcodec.write(pixels, depth=depth, palette=palette, dpi=image.encoderinfo.get("dpi"),
                              header=image.encoderinfo.get("header"))
    except bmpcodec.BmpError as error:
        raise OSError(str(error)) from error
    fp.write(data)


def register():
    """Makes PIL.Image.open read, and Image.save write, .bmp and .dib files
    through the module. Calling it again changes nothing."""
    # Pillow registers its own BMP plug-in when it first opens a file; done
    # here first, so that this one replaces it for good.
    Image.preinit()
    Image.register_open(BmpCodecImageFile.format, BmpCodecImageFile, _accept)
    Image.register_save(BmpCodecImageFile.format, _save)
    Image.register_extensions(BmpCodecImageFile.format, [".bmp", ".dib"])
    Image.register_mime(BmpCodecImageFile.format, "image/bmp")
