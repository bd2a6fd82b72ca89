"""The Pillow plug-in as a Pillow user meets it: Image.open on the project's
fixtures and the files other tools wrote, Image.save in every mode, files
refused, and Pillow's own reader as a second opinion on what is saved."""
import io

import numpy as np
import pytest
from PIL import BmpImagePlugin, Image, UnidentifiedImageError

import bmpcodec
import bmpcodec.pillow
from conftest import bmp_file, fixture_files, noise, oracle_cases


@pytest.fixture(autouse=True, scope="module")
def registered():
    bmpcodec.pillow.register()
    bmpcodec.pillow.register()  # a second call changes nothing


def pillow_reads_it_itself(path):
    try:
        with open(path, "rb") as stream:
            BmpImagePlugin.BmpImageFile(stream).load()
        return True
    except Exception:
        return False


def test_every_fixture_opens_with_the_modules_pixels():
    paths = fixture_files() + [case[4] for case in oracle_cases()]
    readable = [path for path in paths if bmpcodec.info(path)["readable"]]
    assert len(readable) > 20
    for path in readable:
        offered_alpha = bmpcodec._native.offer(path)[0][0] == "rgba"
        with Image.open(path) as image:
            assert image.format == "BMP", path
            want_mode = "P" if bmpcodec.read(path).kind == "indexed" else "RGBA" if offered_alpha else "RGB"
            assert image.mode == want_mode, path
            assert np.array_equal(np.asarray(image.convert("RGBA")), bmpcodec.read(path, kind="rgba").pixels), path
            if image.mode == "P":
                assert np.array_equal(np.asarray(image), bmpcodec.read(path, kind="indexed").pixels), path
    # Among them, files Pillow's own reader refuses (2-bit, most bit fields, ...).
    assert sum(not pillow_reads_it_itself(path) for path in readable) >= 5


def test_a_file_object_opens_like_its_path(tmp_path):
    pixels = noise((13, 9, 4), 3)
    path = tmp_path / "x.bmp"
    bmpcodec.write(pixels, path, depth="32")
    with Image.open(path) as by_path, open(path, "rb") as stream, Image.open(stream) as by_stream:
        assert by_stream.mode == by_path.mode == "RGBA"
        assert np.array_equal(np.asarray(by_stream), np.asarray(by_path))
        assert np.array_equal(np.asarray(by_path), pixels)
    embedded = io.BytesIO(path.read_bytes())
    with Image.open(embedded) as image:
        assert image.size == (9, 13) and image.info["dpi"] == (72, 72)


def test_refused_files_raise_pillows_errors_with_the_modules_reason(tmp_path):
    bad_header = bmp_file(4, 3, 24, bytes(36), header_size=200)
    with pytest.raises(UnidentifiedImageError):
        Image.open(io.BytesIO(bad_header))
    cut = bmp_file(4, 3, 24, bytes(36))[:-7]
    with Image.open(io.BytesIO(cut)) as image, pytest.raises(OSError, match="ends before its last row"):
        image.load()


RGB = noise((11, 14, 3), 5)
RGBA = noise((11, 14, 4), 6)
INDICES = (noise((11, 14), 7) % 6).astype(np.uint8)
PALETTE = noise((6, 3), 8)


def p_image():
    image = Image.fromarray(INDICES, "P")
    image.putpalette(PALETTE.tobytes())
    return image


GREY = np.stack([np.arange(256, dtype=np.uint8)] * 3, axis=1)
# (name, image, save options, the same file as bmpcodec.write makes it)
SAVES = [
    ("RGB", lambda: Image.fromarray(RGB), {}, lambda: bmpcodec.write(RGB)),
    ("RGB at 8rle, 200 x 100 dpi", lambda: Image.fromarray(RGB), {"depth": "8rle", "dpi": (200, 100)},
     lambda: bmpcodec.write(RGB, depth="8rle", dpi=(200, 100))),
    ("RGB at 16", lambda: Image.fromarray(RGB), {"depth": 16}, lambda: bmpcodec.write(RGB, depth="16")),
    ("RGBA", lambda: Image.fromarray(RGBA), {}, lambda: bmpcodec.write(RGBA, depth="32")),
    ("RGBA at 24", lambda: Image.fromarray(RGBA), {"depth": "24"}, lambda: bmpcodec.write(RGBA[..., :3])),
    ("P", p_image, {}, lambda: bmpcodec.write(INDICES, depth="8", palette=PALETTE)),
    ("P at 8rle", p_image, {"depth": "8rle"}, lambda: bmpcodec.write(INDICES, depth="8rle", palette=PALETTE)),
    ("L", lambda: Image.fromarray(RGB[..., 0]), {}, lambda: bmpcodec.write(RGB[..., 0], depth="8", palette=GREY)),
    ("1", lambda: Image.fromarray(RGB[..., 0] > 127), {},
     lambda: bmpcodec.write((RGB[..., 0] > 127).astype(np.uint8), depth="8", palette=[[0, 0, 0], [255, 255, 255]])),
    ("LA", lambda: Image.fromarray(RGBA[..., :2].copy(), "LA"), {},
     lambda: bmpcodec.write(np.dstack([RGBA[..., [0, 0, 0]], RGBA[..., 1]]), depth="32")),
]


@pytest.mark.parametrize("name, make, options, expected", SAVES, ids=[s[0] for s in SAVES])
def test_save_writes_through_the_module(tmp_path, name, make, options, expected):
    image = make()
    out = io.BytesIO()
    image.save(out, format="BMP", **options)
    assert out.getvalue() == expected()
    # By extension too, .dib included.
    image.save(tmp_path / "x.dib", **options)
    assert (tmp_path / "x.dib").read_bytes() == expected()
    # Pillow's own reader, where it reads the depth, sees the same colours
    # (it takes the fourth byte of 32-bit pixels for padding).
    if options.get("depth") not in ("8rle", 16):
        theirs = BmpImagePlugin.BmpImageFile(io.BytesIO(out.getvalue()))
        assert np.array_equal(np.asarray(theirs.convert("RGB")), np.asarray(image.convert("RGB")))


def test_modes_without_a_bmp_form_are_refused():
    with pytest.raises(OSError, match="cannot write mode F"):
        Image.fromarray(RGB[..., 0].astype(np.float32)).save(io.BytesIO(), format="BMP")


def test_the_plugin_stands_in_for_pillows_own():
    assert Image.OPEN["BMP"][0] is bmpcodec.pillow.BmpCodecImageFile
    assert Image.registered_extensions()[".bmp"] == Image.registered_extensions()[".dib"] == "BMP"
    assert Image.MIME["BMP"] == "image/bmp"
