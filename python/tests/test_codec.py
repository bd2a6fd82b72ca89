"""bmpcodec.read, write and info as a Python user calls them: arrays of every
kind and layout, every kind of source and target, the tool's own bytes and
verdicts to agree with, independent decoders' pixels, and hostile input."""
import concurrent.futures
import io
import json
import os
import pathlib
import resource
import struct
import threading
import time

import numpy as np
import pytest

import bmpcodec
from bmpcodec import _native
from conftest import bmp32, bmp_file, crasher_files, fixture_files, noise, oracle_cases

RGB = noise((23, 37, 3), 1)
RGBA = noise((19, 7, 4), 2)
INDICES = (noise((9, 33), 3) % 11).astype(np.uint8)
PALETTE = noise((11, 3), 4)


def widened_5_bits(values):
    top = values >> 3
    return (top << 3) | (top >> 2)


FEW_COLOURS = PALETTE[INDICES]  # RGB of 11 colours: written with that palette at 8 bits

# (name, array, palette, depth)
PICTURES = [
    ("rgb-24", RGB, None, "24"),
    ("rgb-32", RGB, None, "32"),
    ("rgba-32", RGBA, None, "32"),
    ("rgba-24", RGBA, None, "24"),
    ("rgb-16", RGB, None, "16"),
    ("rgb-8", RGB, None, "8"),
    ("rgb-8rle", RGB, None, "8rle"),
    ("indices-8", INDICES, PALETTE, "8"),
    ("indices-8rle", INDICES, PALETTE, "8rle"),
    ("indices-24", INDICES, PALETTE, "24"),
    ("few-colours-8rle", FEW_COLOURS, None, "8rle"),
    ("rgb-auto", RGB, None, "auto"),
    ("rgba-auto", RGBA, None, "auto"),
    ("few-colours-auto", FEW_COLOURS, None, "auto"),
]


@pytest.mark.parametrize("name, array, palette, depth", PICTURES, ids=[p[0] for p in PICTURES])
def test_write_gives_the_bytes_of_bmpcodec_encode(tool, tmp_path, name, array, palette, depth):
    png = tmp_path / "in.png"
    _native.write_image_file(str(png), "png", array, palette, None)
    for header in ("124", "40"):
        tool("encode", png, tmp_path / "cli.bmp", "--depth", depth, "--header", header, "-q")
        assert bmpcodec.write(array, depth=depth, palette=palette, header=int(header)) == \
            (tmp_path / "cli.bmp").read_bytes(), header


@pytest.mark.parametrize("name, array, palette, depth", PICTURES, ids=[p[0] for p in PICTURES])
def test_round_trip_at_every_depth_and_kind(name, array, palette, depth):
    data = bmpcodec.write(array, depth=depth, palette=palette)
    # What auto chooses: 32 bits for alpha, 8 for at most 256 colours, else 24.
    if depth == "auto":
        depth = "32" if array.ndim == 3 and array.shape[2] == 4 else "8" if array is FEW_COLOURS else "24"
    auto = bmpcodec.read(data)
    rgb = bmpcodec.read(data, kind="rgb").pixels
    rgba = bmpcodec.read(data, kind="rgba").pixels
    assert rgb.shape == array.shape[:2] + (3,) and rgba.shape == array.shape[:2] + (4,)
    assert np.array_equal(rgba[..., :3], rgb)

    if depth in ("8", "8rle"):
        indexed = bmpcodec.read(data, kind="indexed")
        assert auto.kind == "indexed" and np.array_equal(auto.pixels, indexed.pixels)
        assert np.array_equal(indexed.palette[indexed.pixels], rgb)
        assert (rgba[..., 3] == 255).all()
    else:
        with pytest.raises(bmpcodec.BmpError, match="no palette"):
            bmpcodec.read(data, kind="indexed")

    colours = PALETTE[INDICES] if array.ndim == 2 else array[..., :3]
    if palette is not None and depth in ("8", "8rle"):
        assert np.array_equal(auto.pixels, INDICES)
        assert np.array_equal(auto.palette[: len(PALETTE)], PALETTE)
    elif array is FEW_COLOURS:  # the image's own palette: exact
        assert np.array_equal(rgb, FEW_COLOURS)
    elif depth == "16":
        assert np.array_equal(auto.pixels, widened_5_bits(colours))
    elif name in ("rgba-32", "rgba-auto"):
        assert auto.kind == "rgba" and np.array_equal(auto.pixels, RGBA)
        assert np.array_equal(rgba, RGBA)
    elif depth == "32":  # RGB written with alpha 255, which reads back
        assert auto.kind == "rgba" and np.array_equal(auto.pixels, rgba)
        assert np.array_equal(rgb, colours) and (rgba[..., 3] == 255).all()
    elif depth == "24":
        assert auto.kind == "rgb" and np.array_equal(auto.pixels, colours)
        assert (rgba[..., 3] == 255).all()
    assert auto.bits_per_pixel == {"8": 8, "8rle": 8, "16": 16, "24": 24, "32": 32}[depth]
    assert auto.compression == {"8rle": "rle8", "32": "bitfields"}.get(depth, "none")


@pytest.mark.parametrize("array, palette", [
    (RGB, None), (RGBA, None), (INDICES, PALETTE),
], ids=["rgb", "rgba", "indices"])
def test_strided_arrays_write_as_their_contiguous_copies(array, palette):
    views = [array[::-1], array[:, ::-1], array[::2, 1::3], np.asfortranarray(array), array.swapaxes(0, 1)]
    if array.ndim == 3:
        views.append(array[..., ::-1])
    for view in views:
        for depth in ("24", "8rle") if palette is None else ("8", "8rle"):
            assert bmpcodec.write(view, depth=depth, palette=palette) == \
                bmpcodec.write(np.ascontiguousarray(view), depth=depth, palette=palette)


# (what is wrong, call, exception, message fragment)
WRONG_CALLS = [
    ("float pixels", lambda: bmpcodec.write(RGB.astype(np.float32)), TypeError, "uint8"),
    ("16-bit pixels", lambda: bmpcodec.write(RGB.astype(np.uint16)), TypeError, "uint8"),
    ("a list of ints", lambda: bmpcodec.write([[1, 2, 3]]), TypeError, "uint8"),
    ("two channels", lambda: bmpcodec.write(RGB[..., :2]), ValueError, "H x W x 3"),
    ("five channels", lambda: bmpcodec.write(noise((4, 4, 5))), ValueError, "H x W x 3"),
    ("one dimension", lambda: bmpcodec.write(RGB.ravel()), ValueError, "H x W"),
    ("four dimensions", lambda: bmpcodec.write(RGB[None]), ValueError, "H x W"),
    ("no rows", lambda: bmpcodec.write(RGB[:0]), ValueError, "at least one row"),
    ("no columns", lambda: bmpcodec.write(INDICES[:, :0], palette=PALETTE), ValueError, "at least one row"),
    ("indices without a palette", lambda: bmpcodec.write(INDICES), ValueError, "needs a palette"),
    ("a palette with RGB", lambda: bmpcodec.write(RGB, palette=PALETTE), ValueError, "only with"),
    ("a palette of 257 entries", lambda: bmpcodec.write(INDICES, palette=noise((257, 3))), ValueError, "256"),
    ("a palette of pairs", lambda: bmpcodec.write(INDICES, palette=PALETTE[:, :2]), ValueError, "N x 3"),
    ("a palette value of 256", lambda: bmpcodec.write(INDICES, palette=PALETTE.astype(int) + 255), ValueError,
     "0 to 255"),
    ("an index past the palette", lambda: bmpcodec.write(INDICES, palette=PALETTE[:5]), ValueError, "names entry"),
    ("depth 12", lambda: bmpcodec.write(RGB, depth="12"), ValueError, "depth"),
    ("a resolution of 0", lambda: bmpcodec.write(RGB, dpi=0), ValueError, "resolution"),
    ("kind cmyk", lambda: bmpcodec.read(bmpcodec.write(RGB), kind="cmyk"), ValueError, "kind"),
    ("a number as target", lambda: bmpcodec.write(RGB, 3), TypeError, "target"),
    ("a number as source", lambda: bmpcodec.read(3), TypeError, "source"),
]


@pytest.mark.parametrize("what, call, error, fragment", WRONG_CALLS, ids=[c[0] for c in WRONG_CALLS])
def test_wrong_arguments_raise_clear_errors(what, call, error, fragment):
    with pytest.raises(error, match=fragment):
        call()


def test_every_kind_of_source_reads_the_same_image(tmp_path):
    data = bmpcodec.write(RGB)
    path = tmp_path / "x.bmp"
    path.write_bytes(data)
    embedded = io.BytesIO(b"header" + data)
    embedded.seek(6)
    sources = [str(path), path, data, bytearray(data), memoryview(data), open(path, "rb"), embedded,
               np.frombuffer(data, np.uint8)]
    for source in sources:
        assert np.array_equal(bmpcodec.read(source).pixels, RGB), type(source)
    sources[5].close()


def test_sources_that_cannot_be_read_raise_the_systems_errors(tmp_path):
    (tmp_path / "x.bmp").write_bytes(bmpcodec.write(RGB))
    with pytest.raises(FileNotFoundError):
        bmpcodec.read(tmp_path / "missing.bmp")
    with pytest.raises(IsADirectoryError):
        bmpcodec.read(tmp_path)
    with pytest.raises(ValueError, match="null byte"):
        bmpcodec.read(str(tmp_path / "x.bmp") + "\0.png")
    closed = open(tmp_path / "x.bmp", "rb")
    closed.close()
    with pytest.raises(ValueError, match="closed file"):
        bmpcodec.read(closed)
    with open(tmp_path / "x.bmp", "r", encoding="latin-1") as text, pytest.raises(TypeError, match="binary"):
        bmpcodec.read(text)
    with pytest.raises(FileNotFoundError):
        bmpcodec.write(RGB, tmp_path / "no" / "such" / "folder.bmp")
    assert os.listdir(tmp_path) == ["x.bmp"]


def test_targets_get_the_same_bytes_and_a_failed_write_leaves_the_old_file(tmp_path):
    data = bmpcodec.write(RGB, depth="16", dpi=(300, 150))
    assert bmpcodec.read(data).dpi == (300, 150)
    target = tmp_path / "out.bmp"
    assert bmpcodec.write(RGB, target, depth="16", dpi=(300, 150)) is None
    assert target.read_bytes() == data
    stream = io.BytesIO()
    bmpcodec.write(RGB, stream, depth="16", dpi=(300, 150))
    assert stream.getvalue() == data

    # 40000 x 40000 pixels would make a file past 2^31 bytes: the module
    # refuses it before writing, and the file already there stays.
    huge = np.lib.stride_tricks.as_strided(RGB, shape=(40000, 40000, 3), strides=(0, 0, 1))
    with pytest.raises(bmpcodec.BmpError) as refused:
        bmpcodec.write(huge, target)
    assert refused.value.code == bmpcodec.ERR_GENERIC
    assert target.read_bytes() == data
    assert os.listdir(tmp_path) == ["out.bmp"]


ROWS_24 = bmp_file(4, 3, 24, bytes(12 * 3))
RLE8_CUT = bmp_file(4, 3, 8, bytes([4, 1, 0, 0]), palette=bytes(8), compression=1)  # one row of three, then nothing


# (what, bytes, code, reason fragment)
REFUSED = [
    ("empty", b"", bmpcodec.ERR_GENERIC, "not a BMP"),
    ("a PNG", b"\x89PNG\r\n\x1a\n" + bytes(40), bmpcodec.ERR_GENERIC, "not a BMP"),
    ("rows cut short", ROWS_24[:-5], bmpcodec.ERR_GENERIC, "ends before its last row"),
    ("an unknown header size", ROWS_24[:14] + struct.pack("<I", 200) + ROWS_24[18:], bmpcodec.ERR_GENERIC,
     "header size"),
    ("RLE8 ending before its last row", RLE8_CUT, bmpcodec.ERR_END_OF_DATA, "RLE data ends before"),
    ("an embedded JPEG", bmp_file(4, 3, 24, bytes(36), compression=4), bmpcodec.ERR_GENERIC, "JPEG not supported"),
]


@pytest.mark.parametrize("what, data, code, fragment", REFUSED, ids=[r[0] for r in REFUSED])
def test_refused_files_raise_the_modules_code_and_reason(tool, tmp_path, what, data, code, fragment):
    for kind in ("auto", "rgb", "rgba"):
        with pytest.raises(bmpcodec.BmpError, match=fragment) as refused:
            bmpcodec.read(data, kind=kind)
        assert refused.value.code == code, kind
    # The same reason as the tool gives.
    path = tmp_path / "bad.bmp"
    path.write_bytes(data)
    assert tool("info", "--json", path, check=False).returncode == 1
    assert bmpcodec.info(path)["reason"] == str(refused.value)


def hostile_inputs():
    """The crashers, and every fixture cut short and with bytes flipped."""
    rng = np.random.default_rng(5)
    for path in crasher_files():
        yield os.path.basename(path), pathlib.Path(path).read_bytes()
    for path in fixture_files():
        data = pathlib.Path(path).read_bytes()
        for cut in sorted({1, 2, 14, 18, 54, len(data) // 2, len(data) - 1}):
            yield f"{os.path.basename(path)} cut at {cut}", data[:cut]
        for round_ in range(4):
            flipped = bytearray(data)
            for at in rng.integers(0, len(data), 6):
                flipped[at] = rng.integers(0, 256)
            yield f"{os.path.basename(path)} flipped {round_}", bytes(flipped)


def test_hostile_input_is_refused_cleanly_or_read_within_bounds():
    inputs = list(hostile_inputs())
    assert len(inputs) > 100
    for name, data in inputs:
        readable = bmpcodec.info(data)["readable"]
        for kind in bmpcodec.KINDS:
            try:
                image = bmpcodec.read(data, kind=kind)
            except bmpcodec.BmpError as error:
                assert error.code in (bmpcodec.ERR_GENERIC, bmpcodec.ERR_END_OF_DATA, bmpcodec.ERR_OUT_OF_MEMORY)
                assert str(error), name
                assert not readable or kind == "indexed", f"{name}: info reads it, read({kind!r}) refuses"
                continue
            assert readable, f"{name}: read({kind!r}) succeeds where info refuses"
            assert image.pixels.dtype == np.uint8 and image.pixels.flags.c_contiguous
            if image.palette is not None:
                assert image.pixels.size == 0 or int(image.pixels.max()) < len(image.palette)


def test_a_tiny_file_claiming_a_huge_image_costs_little(monkeypatch):
    before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    for width, height in ((30000, 30000), (1 << 24, 1 << 24), (65535, 65535)):
        with pytest.raises(bmpcodec.BmpError):
            bmpcodec.read(bmp_file(width, height, 24, bytes(64)))
    assert resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before < 64 * 1024  # KiB

    data = bmpcodec.write(RGB)
    monkeypatch.setattr(bmpcodec, "MAX_PIXELS", RGB.shape[0] * RGB.shape[1] - 1)
    with pytest.raises(bmpcodec.BmpError, match="more than the limit") as refused:
        bmpcodec.read(data)
    assert refused.value.code == bmpcodec.ERR_OUT_OF_MEMORY


def test_info_says_what_bmpcodec_info_json_says(tool):
    files = fixture_files()
    assert len(files) > 20
    reports = json.loads(tool("info", "--json", *files, check=False).stdout)
    for path, report in zip(files, reports):
        assert bmpcodec.info(path) == report
        with open(path, "rb") as stream:
            assert bmpcodec.info(stream) == report
        assert bmpcodec.info(pathlib.Path(path).read_bytes()) == dict(report, file=None)


def test_image_attributes_say_what_the_headers_say():
    for path in fixture_files():
        report = bmpcodec.info(path)
        if not report["readable"]:
            continue
        image = bmpcodec.read(path)
        assert image.pixels.shape[:2] == (report["height"], report["width"]), path
        assert (image.bits_per_pixel, image.compression, image.header_size) == \
            (report["bitsPerPixel"], report["compression"], report["headerSize"]), path
        given = report["xDpi"] > 0 and report["yDpi"] > 0
        assert image.dpi == ((report["xDpi"], report["yDpi"]) if given else (72, 72)), path
        assert (image.kind == "indexed") == (report["bitsPerPixel"] <= 8), path


def test_pixels_equal_independent_decoders():
    cases = oracle_cases()
    if not cases:
        pytest.skip("no oracle files (BMPCODEC_ORACLE)")
    for name, width, height, channels, bmp, expected in cases:
        want = np.fromfile(expected, np.uint8).reshape(height, width, channels)
        have = bmpcodec.read(bmp, kind="rgb" if channels == 3 else "rgba").pixels
        if channels == 4 and not want[..., 3].any():
            want[..., 3] = 255  # an alpha byte that is zero everywhere is unused: opaque
        assert np.array_equal(have, want), name


@pytest.mark.parametrize("fourth, auto_kind", [(0, "rgb"), (255, "rgba"), ("ramp", "rgba")])
def test_an_unused_fourth_byte_reads_as_opaque(fourth, auto_kind):
    pixels = noise((5, 6, 4), 9)
    pixels[..., 3] = np.arange(30).reshape(5, 6) if fourth == "ramp" else fourth
    data = bmp32(pixels)
    rgb = pixels[..., 2::-1]  # stored blue, green, red
    auto = bmpcodec.read(data)
    assert auto.kind == auto_kind
    assert np.array_equal(auto.pixels[..., :3], rgb)
    rgba = bmpcodec.read(data, kind="rgba").pixels
    assert np.array_equal(rgba[..., 3], pixels[..., 3] if fourth != 0 else np.full((5, 6), 255))


def _longest_pause_of_others(call):
    """The longest stretch of `call`, as a share of it, in which another
    Python thread could not run: near 1 when `call` keeps the interpreter."""
    window = []
    stamps = []
    done = threading.Event()

    def work():
        start = time.perf_counter()
        call()
        window.extend((start, time.perf_counter()))
        done.set()

    worker = threading.Thread(target=work)
    worker.start()
    while not done.is_set():
        stamps.append(time.perf_counter())
    worker.join()
    start, end = window
    inside = [start] + [stamp for stamp in stamps if start < stamp < end] + [end]
    return max(b - a for a, b in zip(inside, inside[1:])) / (end - start)


def test_the_interpreter_is_let_go_while_the_module_works():
    big = noise((4096, 4096, 3), 11)
    data = bmpcodec.write(big)
    assert _longest_pause_of_others(lambda: bmpcodec.read(data)) < 0.5
    assert _longest_pause_of_others(lambda: bmpcodec.write(big, depth="8rle")) < 0.5


def test_threads_reading_and_writing_at_once_get_what_they_get_alone():
    pictures = [noise((64 + i, 48 + i, 3), 20 + i) for i in range(16)]
    depths = ["8", "8rle", "16", "24", "32"]
    jobs = [(picture, depths[i % 5]) for i, picture in enumerate(pictures)]

    def round_trip(job):
        data = bmpcodec.write(job[0], depth=job[1])
        return data, bmpcodec.read(data).pixels

    alone = [round_trip(job) for job in jobs]
    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        together = list(pool.map(round_trip, jobs * 4))
    for i, (data, pixels) in enumerate(together):
        assert data == alone[i % len(jobs)][0]
        assert np.array_equal(pixels, alone[i % len(jobs)][1])
