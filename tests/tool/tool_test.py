#!/usr/bin/python3
"""The bmpcodec program as a user runs it: real files in a scratch folder,
the program as a subprocess (on a pipe, on a terminal, interrupted, on a
full disk), its exit status, its messages and the files it leaves behind,
with files written by other tools and PNGs of every kind.

Usage: tool_test.py PATH/TO/bmpcodec
"""
import io
import json
import os
import pty
import re
import shlex
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import zlib

from PIL import Image, ImageCms

# A program built for another processor runs under the command in the
# environment variable BMP_EMULATOR (such as qemu-aarch64 and its options).
EMULATOR = shlex.split(os.environ.get("BMP_EMULATOR", ""))
PROGRAM = None  # the command that runs the program: the emulator's words, then its path
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
IM = "convert-im6.q16"


def run(*args, input=None, cwd=None):
    return subprocess.run([*PROGRAM, *args], cwd=cwd, input=input, capture_output=True, timeout=120)


def text(result):
    return result.stderr.decode("utf-8", "replace")


# --- files made here --------------------------------------------------------

def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def raw_png(width, height, bits, colour_type, rows, extra=b""):
    """A PNG written by hand, with `extra` chunks (PLTE, tRNS, gAMA...) before
    the image data; rows are the filtered-less scanline bytes."""
    ihdr = struct.pack(">IIBBBBB", width, height, bits, colour_type, 0, 0, 0)
    data = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + extra + png_chunk(b"IDAT", zlib.compress(data)) +
            png_chunk(b"IEND", b""))


def png_chunks(data):
    """The chunk types of a PNG, in order."""
    kinds, at = [], 8
    while at < len(data):
        length = struct.unpack(">I", data[at:at + 4])[0]
        kinds.append(data[at + 4:at + 8])
        at += 12 + length
    return kinds


def pack_samples(values, bits):
    """One scanline of samples of `bits` bits, big-endian."""
    if bits == 16:
        return b"".join(struct.pack(">H", v) for v in values)
    if bits == 8:
        return bytes(values)
    out, acc, used = bytearray(), 0, 0
    for v in values:
        acc, used = (acc << bits) | v, used + bits
        if used == 8:
            out.append(acc)
            acc, used = 0, 0
    if used:
        out.append(acc << (8 - used))
    return bytes(out)


def every_kind_of_png(scratch):
    """(name, PNG bytes) of every colour type, depth and chunk that changes
    how samples are read, and interlaced files."""
    w, h = 23, 7
    ramp = lambda top: [[(x * 7 + y * 31) % (top + 1) for x in range(w)] for y in range(h)]
    kinds = []
    for bits in (1, 2, 4, 8, 16):
        rows = [pack_samples(r, bits) for r in ramp((1 << bits) - 1)]
        kinds.append((f"grey{bits}", raw_png(w, h, bits, 0, rows)))
    kinds.append(("grey8-trns", raw_png(w, h, 8, 0, [pack_samples(r, 8) for r in ramp(255)],
                                       png_chunk(b"tRNS", struct.pack(">H", 31)))))
    for bits in (8, 16):
        top = (1 << bits) - 1
        rows = [pack_samples(sum(([v, top - v] for v in r), []), bits) for r in ramp(top)]
        kinds.append((f"grey-alpha{bits}", raw_png(w, h, bits, 4, rows)))
    plte = png_chunk(b"PLTE", bytes(v for i in range(16) for v in (i * 16, 255 - i * 9, (i * 77) & 255)))
    for bits in (4, 8):
        rows = [pack_samples([v % 16 for v in r], bits) for r in ramp(255)]
        kinds.append((f"palette{bits}", raw_png(w, h, bits, 3, rows, plte)))
        kinds.append((f"palette{bits}-trns", raw_png(w, h, bits, 3, rows, plte + png_chunk(b"tRNS", bytes([0, 128, 255, 64])))))
    for bits in (8, 16):
        top = (1 << bits) - 1
        rgb = [pack_samples(sum(([v, (v * 3) % (top + 1), top - v] for v in r), []), bits) for r in ramp(top)]
        rgba = [pack_samples(sum(([v, (v * 3) % (top + 1), top - v, (v * 5) % (top + 1)] for v in r), []), bits)
                for r in ramp(top)]
        for gamma in (None, 100000, 45455):
            if gamma == 100000 and bits == 16:
                # ImageMagick rounds linear samples to 8 bits before their
                # curve, losing the darkest tones: samples it holds exactly.
                rgb = [pack_samples([v // 257 * 257 for v in struct.unpack(">" + "H" * (len(r) // 2), r)], 16) for r in rgb]
                rgba = [pack_samples([v // 257 * 257 for v in struct.unpack(">" + "H" * (len(r) // 2), r)], 16) for r in rgba]
            chunk = png_chunk(b"gAMA", struct.pack(">I", gamma)) if gamma else b""
            tag = f"-gamma{gamma}" if gamma else ""
            kinds.append((f"rgb{bits}{tag}", raw_png(w, h, bits, 2, rgb, chunk)))
            kinds.append((f"rgba{bits}{tag}", raw_png(w, h, bits, 6, rgba, chunk)))
        kinds.append((f"rgb{bits}-srgb-and-linear-gamma",
                      raw_png(w, h, bits, 2, rgb, png_chunk(b"sRGB", b"\0") + png_chunk(b"gAMA", struct.pack(">I", 100000)))))
    kinds.append(("rgb8-trns", raw_png(w, h, 8, 2, [pack_samples(sum(([v, v, 255 - v] for v in r), []), 8) for r in ramp(255)],
                                      png_chunk(b"tRNS", struct.pack(">HHH", 31, 31, 224)))))
    # What Pillow writes for 16-bit grey: no gAMA chunk at all.
    pillow16 = io.BytesIO()
    Image.frombytes("I;16", (w, h), b"".join(struct.pack("<H", 125 * 257 + x) for x in range(w * h))).save(pillow16, "PNG")
    kinds.append(("pillow-grey16", pillow16.getvalue()))
    # Interlaced forms of a few, made by ImageMagick in `scratch`.
    for name, data in list(kinds):
        if name in ("rgb8", "palette8-trns", "rgba16", "grey2"):
            source, interlaced = os.path.join(scratch, "plain.png"), os.path.join(scratch, "interlaced.png")
            with open(source, "wb") as f:
                f.write(data)
            subprocess.run([IM, source, "-interlace", "PNG", interlaced], check=True)
            kinds.append((name + "-interlaced", slurp(interlaced)))
    return kinds


def bmp_file(width, height, bits, pixels, header=40, compression=0, masks=None, ppm=2835, palette=b"",
             colour_space=0, profile=b""):
    """A bottom-up BMP; `pixels` are the stored rows, top row first, padding included."""
    rows = b"".join(reversed(pixels))
    info = struct.pack("<IiiHHIIiiII", header, width, height, 1, bits, compression, len(rows), ppm, ppm,
                       len(palette) // 4, 0)
    tail = b""
    if header >= 56:
        info += struct.pack("<IIII", *(masks or (0, 0, 0, 0)))
    elif masks:
        tail = struct.pack("<" + "I" * len(masks), *masks)
    if header >= 108:
        info += struct.pack("<I", colour_space) + b"\0" * 36 + b"\0" * 12
    start = 14 + header + len(tail) + len(palette)
    profile_at = start + len(rows)
    if header >= 124:
        info += struct.pack("<IIII", 4, profile_at - 14 if profile else 0, len(profile), 0)
    assert len(info) == header
    return (b"BM" + struct.pack("<IHHI", start + len(rows) + len(profile), 0, 0, start) + info + tail + palette +
            rows + profile)


def bmp_fields(path):
    """(header size, bits per pixel, compression, x pixels per metre) of a BMP."""
    with open(path, "rb") as f:
        data = f.read(54)
    size, = struct.unpack("<I", data[14:18])
    bits, compression = struct.unpack("<HI", data[28:34])
    ppm, = struct.unpack("<i", data[38:42])
    return size, bits, compression, ppm


def read_pam(path):
    """RGBA bytes of a PAM file (Pillow 9.4 does not read PAM)."""
    with open(path, "rb") as f:
        data = f.read()
    header, pixels = data.split(b"ENDHDR\n", 1)
    fields = dict(line.split(b" ", 1) for line in header.split(b"\n")[1:] if b" " in line)
    depth = int(fields[b"DEPTH"])
    if depth == 4:
        return pixels
    return b"".join(pixels[i:i + 3] + b"\xff" for i in range(0, len(pixels), 3))


def imagemagick_rgba(path):
    return subprocess.run([IM, path, "-depth", "8", "rgba:-"], capture_output=True, check=True).stdout


def slurp(path):
    with open(path, "rb") as f:
        return f.read()


def files_in(folder):
    return sorted(os.listdir(folder))


def leftovers(folder):
    return [os.path.join(d, n) for d, _, names in os.walk(folder) for n in names if "partial" in n]


class ToolTestCase(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.dir = self.scratch.name
        result = run("samples", self.path("samples"))
        self.assertEqual(result.returncode, 0, text(result))

    def tearDown(self):
        for folder, _, names in os.walk(self.dir):
            for name in names:
                os.chmod(os.path.join(folder, name), 0o644)
        self.scratch.cleanup()

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def write(self, name, data):
        path = self.path(name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def assertRun(self, *args, input=None):
        result = run(*args, input=input)
        self.assertEqual(result.returncode, 0, f"{args}: {text(result)}")
        return result


class Conversions(ToolTestCase):
    def test_round_trip_at_every_depth(self):
        # (depth, sample, how the decoded pixels must compare with the source)
        cases = [
            ("24", "rings", "exact"),
            ("32", "alpha-disc", "exact"),
            ("32", "rings", "exact"),
            ("16", "gradient", "five-bit"),
            ("8", "palette-stripes", "exact"),
            ("8rle", "palette-stripes", "exact"),
            ("8", "gradient", "dithered"),
            ("8rle", "odd-37x23", "dithered"),
            ("auto", "alpha-disc", "exact"),
            ("auto", "palette-stripes", "exact"),
        ]
        for depth, sample, rule in cases:
            with self.subTest(depth=depth, sample=sample):
                source = self.path("samples", sample + ".png")
                bmp = self.path(f"{sample}-{depth}.bmp")
                back = self.path(f"{sample}-{depth}.png")
                self.assertRun("encode", source, bmp, "--depth", depth, "--header", "40")
                self.assertRun("decode", bmp, back)
                # An independent reader agrees with the module's reader (Pillow
                # widens 5-bit fields by rounding, the module by repeating bits).
                keep = 0xF8 if depth == "16" else 0xFF
                self.assertEqual(bytes(b & keep for b in Image.open(bmp).convert("RGB").tobytes()),
                                 bytes(b & keep for b in Image.open(back).convert("RGB").tobytes()))
                want, have = Image.open(source), Image.open(back)
                self.assertEqual(want.size, have.size)
                mode = "RGBA" if want.mode == "RGBA" and depth in ("32", "auto") else "RGB"
                want_bytes, have_bytes = want.convert(mode).tobytes(), have.convert(mode).tobytes()
                if rule == "exact":
                    self.assertEqual(want_bytes, have_bytes)
                elif rule == "five-bit":
                    self.assertEqual(bytes(b & 0xF8 for b in want_bytes), bytes(b & 0xF8 for b in have_bytes))
                else:
                    # A dither keeps every pixel near its colour on average.
                    diff = sum(abs(a - b) for a, b in zip(want_bytes, have_bytes)) / len(want_bytes)
                    self.assertLess(diff, 24)

    def test_pngs_of_every_kind_read_as_imagemagick_reads_them(self):
        # Every PNG through the whole road (PNG read, BMP written, BMP read
        # back by the module) against ImageMagick's reading of the PNG,
        # alpha included, within 1. 16-bit files without gAMA are not
        # gamma-converted (they were washed out: 125 became 184); a linear
        # gAMA gets the sRGB curve, as ImageMagick gives it.
        pngs = every_kind_of_png(self.dir)
        for name, data in pngs:
            with self.subTest(png=name):
                source = self.write(name + ".png", data)
                bmp, pam = self.path(name + ".bmp"), self.path(name + ".pam")
                self.assertRun("encode", source, bmp, "--depth", "32", "--header", "40")
                self.assertRun("decode", bmp, pam)
                want, have = imagemagick_rgba(source), read_pam(pam)
                self.assertEqual(len(want), len(have))
                worst = max(abs(a - b) for a, b in zip(want, have))
                self.assertLessEqual(worst, 1, f"have {have[:8].hex()}, want {want[:8].hex()}")
        self.assertEqual(read_pam(self.path("pillow-grey16.pam"))[:4], bytes([125, 125, 125, 255]))

    def test_8_bit_output_keeps_few_colours_exact(self):
        grey = Image.frombytes("L", (256, 64), bytes(x for _ in range(64) for x in range(256)))
        grey.save(self.path("scan.png"))
        screenshot = Image.new("RGB", (160, 90))
        screenshot.putdata([((i % 16) * 16, 255 - (i % 16) * 8, (i // 160) % 2 * 200) for i in range(160 * 90)])
        screenshot = screenshot.quantize(16).convert("RGB")
        screenshot.save(self.path("screen.png"))
        # (input, colours in the written palette)
        for name, colours in (("scan", 256), ("screen", 16), ("samples/palette-stripes", 16)):
            with self.subTest(name=name):
                bmp = self.path(name.replace("/", "-") + ".bmp")
                self.assertRun("encode", self.path(name + ".png"), bmp, "--depth", "8")
                self.assertEqual(bmp_fields(bmp)[1], 8)
                written = Image.open(bmp)
                self.assertIn(written.mode, ("P", "L"))  # Pillow calls a palette of greys L
                self.assertEqual(len(set(written.getdata())), colours)
                self.assertEqual(written.convert("RGB").tobytes(), Image.open(self.path(name + ".png")).convert("RGB").tobytes())
        # Only more colours are dithered: the gradient sample has 49152.
        self.assertRun("encode", self.path("samples", "gradient.png"), self.path("g.bmp"), "--depth", "8")
        self.assertGreater(len(set(Image.open(self.path("g.bmp")).convert("RGB").getdata())), 16)

    def test_a_palette_png_with_transparency_keeps_its_palette_at_8_bits_and_says_so_once(self):
        pngs = dict(every_kind_of_png(self.dir))
        for i in range(3):
            self.write(f"trns/p{i}.png", pngs["palette8-trns"])
        result = self.assertRun("encode", self.path("trns"), "-o", self.path("out"), "--depth", "8")
        notes = [line for line in text(result).splitlines() if "transparency" in line]
        self.assertEqual(len(notes), 1, text(result))
        self.assertIn("and 2 more", notes[0])
        written = Image.open(self.path("out", "p0.bmp"))
        self.assertEqual(written.mode, "P")
        self.assertEqual(written.convert("RGB").tobytes(), Image.open(self.path("trns", "p0.png")).convert("RGB").tobytes())

    def test_auto_depth_follows_the_image(self):
        pngs = dict(every_kind_of_png(self.dir))
        opaque_palette = raw_png(4, 1, 8, 3, [bytes([0, 1, 2, 3])],
                                 png_chunk(b"PLTE", bytes(range(12))) + png_chunk(b"tRNS", bytes([255, 255, 255, 255, 0])))
        Image.new("RGBA", (300, 2), (1, 2, 3, 255)).save(self.path("opaque-rgba.png"))
        cases = [
            ("samples/alpha-disc", None, 32),        # soft alpha
            ("samples/rings", None, 24),             # thousands of colours
            ("samples/palette-stripes", None, 8),    # a palette PNG
            ("opaque-rgba", None, 8),                # RGBA, every pixel opaque, one colour
            ("grey8", pngs["grey8"], 8),
            ("palette8-trns", pngs["palette8-trns"], 32),
            ("opaque-palette", opaque_palette, 8),    # its transparent entry is unused
        ]
        for name, data, bits in cases:
            with self.subTest(name=name):
                if data is not None:
                    self.write(name + ".png", data)
                bmp = self.path(name.replace("/", "-") + ".bmp")
                result = self.assertRun("encode", self.path(name + ".png"), bmp, "-v")
                self.assertEqual(bmp_fields(bmp)[1], bits)
                self.assertIn(f": {bits}-bit", text(result))
        result = self.assertRun("encode", self.path("samples"), "-o", self.path("all"))
        self.assertIn("(8-bit: 1, 24-bit: 3, 32-bit: 1)", text(result))

    def test_alpha_written_at_32_bits_reads_back_everywhere(self):
        source = self.path("samples", "alpha-disc.png")
        bmp, back = self.path("a.bmp"), self.path("a.png")
        self.assertRun("encode", source, bmp, "--depth", "32")
        want = Image.open(source).convert("RGBA").tobytes()
        self.assertRun("decode", bmp, back)
        self.assertEqual(Image.open(back).convert("RGBA").tobytes(), want)
        classic = self.path("classic.bmp")
        self.assertRun("encode", source, classic, "--depth", "32", "--header", "40")
        self.assertEqual(bmp_fields(classic)[0], 40)
        if bmp_fields(bmp)[0] != 124:
            self.skipTest("the module writes the bit-field alpha header only with its third export option")
        self.assertEqual(bmp_fields(bmp)[2], 3)
        self.assertEqual(Image.open(bmp).convert("RGBA").tobytes(), want, "Pillow")
        self.assertEqual(imagemagick_rgba(bmp), want, "ImageMagick")
        gm = subprocess.run(["gm", "convert", bmp, "-depth", "8", "rgba:-"], capture_output=True, check=True).stdout
        self.assertEqual(gm, want, "GraphicsMagick")

    def test_32_bit_files_are_opaque_unless_a_fourth_byte_is_set_or_the_header_names_alpha(self):
        row = [bytes([10, 20, 30, 0, 40, 50, 60, 0])]
        set_byte = [bytes([10, 20, 30, 0, 40, 50, 60, 128])]
        masks = (0xFF0000, 0xFF00, 0xFF, 0xFF000000)
        # (file, mode, pixels): an alpha mask in the header means its zeros.
        cases = [
            ("unused.bmp", bmp_file(2, 1, 32, row), "RGB", [(30, 20, 10), (60, 50, 40)]),
            ("set.bmp", bmp_file(2, 1, 32, set_byte), "RGBA", [(30, 20, 10, 0), (60, 50, 40, 128)]),
            ("v4-mask.bmp", bmp_file(2, 1, 32, row, header=108, compression=3, masks=masks), "RGBA",
             [(30, 20, 10, 0), (60, 50, 40, 0)]),
            ("alpha-bitfields.bmp", bmp_file(2, 1, 32, row, compression=6, masks=masks), "RGBA",
             [(30, 20, 10, 0), (60, 50, 40, 0)]),
        ]
        for name, data, mode, pixels in cases:
            with self.subTest(name=name):
                self.assertRun("decode", self.write(name, data), self.path(name + ".png"))
                decoded = Image.open(self.path(name + ".png"))
                self.assertEqual(decoded.mode, mode)
                self.assertEqual(list(decoded.getdata()), pixels)

    def test_bmps_written_by_other_tools(self):
        rings = self.path("samples", "rings.png")
        stripes = self.path("samples", "palette-stripes.png")
        disc = self.path("samples", "alpha-disc.png")
        ppm = self.path("rings.ppm")
        Image.open(rings).save(ppm)
        # (tool's file, command that writes it, the PNG it was made from, mode)
        cases = [
            ("im-bmp3-24.bmp", [IM, rings, "BMP3:{}"], rings, "RGB"),
            ("im-bmp3-8.bmp", [IM, stripes, "-compress", "None", "BMP3:{}"], stripes, "RGB"),
            ("im-bmp3-rle8.bmp", [IM, stripes, "BMP3:{}"], stripes, "RGB"),
            ("im-bmp-rgba.bmp", [IM, disc, "BMP:{}"], disc, "RGBA"),
            ("gm-24.bmp", ["gm", "convert", rings, "BMP3:{}"], rings, "RGB"),
            ("gm-rgba.bmp", ["gm", "convert", disc, "BMP:{}"], disc, "RGBA"),
            ("netpbm.bmp", ["sh", "-c", f"ppmtobmp {ppm} > {{}}"], rings, "RGB"),
            ("ffmpeg-24.bmp", ["ffmpeg", "-loglevel", "error", "-i", rings, "-pix_fmt", "bgr24", "{}"], rings, "RGB"),
            ("ffmpeg-bgra.bmp", ["ffmpeg", "-loglevel", "error", "-i", disc, "-pix_fmt", "bgra", "{}"], disc, "RGBA"),
            ("pillow-p.bmp", None, stripes, "RGB"),
        ]
        for name, command, png, mode in cases:
            with self.subTest(name=name):
                bmp = self.path(name)
                if command is None:
                    Image.open(png).save(bmp)
                else:
                    subprocess.run([part.replace("{}", bmp) for part in command], check=True, capture_output=True)
                self.assertRun("decode", bmp, self.path(name + ".png"))
                have = Image.open(self.path(name + ".png"))
                self.assertEqual(have.convert(mode).tobytes(), Image.open(png).convert(mode).tobytes())


class Metadata(ToolTestCase):
    def test_resolution_is_carried_both_ways(self):
        self.assertRun("decode", self.write("300.bmp", bmp_file(2, 1, 24, [bytes([1, 2, 3, 4, 5, 6, 0, 0])], ppm=11811)),
                       self.path("300.png"))
        self.assertEqual(Image.open(self.path("300.png")).info["dpi"], (299.9994, 299.9994))
        # And back: the PNG's pHYs is the resolution the module writes.
        self.assertRun("encode", self.path("300.png"), self.path("again.bmp"))
        # The module's writer turns dots per inch back into whole pixels per metre.
        self.assertLessEqual(abs(bmp_fields(self.path("again.bmp"))[3] - 11811), 1)

    def test_an_embedded_profile_becomes_iccp_and_srgb_only_when_said(self):
        profile = ImageCms.ImageCmsProfile(ImageCms.createProfile("sRGB")).tobytes()
        row = [bytes([1, 2, 3, 4, 5, 6, 0, 0])]
        # (file, chunk wanted, chunk not wanted, what info says)
        cases = [
            ("profile.bmp", bmp_file(2, 1, 24, row, header=124, colour_space=0x4D424544, profile=profile),
             b"iCCP", b"sRGB", "embedded profile"),
            ("srgb.bmp", bmp_file(2, 1, 24, row, header=124, colour_space=0x73524742), b"sRGB", b"iCCP", "sRGB"),
            ("plain.bmp", bmp_file(2, 1, 24, row), None, b"sRGB", "not given"),
        ]
        for name, data, wanted, unwanted, space in cases:
            with self.subTest(name=name):
                self.assertRun("decode", self.write(name, data), self.path(name + ".png"))
                kinds = png_chunks(self.read(name + ".png"))
                if wanted:
                    self.assertIn(wanted, kinds)
                self.assertNotIn(unwanted, kinds)
                report = json.loads(self.assertRun("info", "--json", self.path(name)).stdout)[0]
                self.assertEqual(report["colourSpace"], space)
                self.assertEqual(report["profileEmbedded"], wanted == b"iCCP")
        self.assertEqual(Image.open(self.path("profile.bmp.png")).info["icc_profile"], profile)
        self.assertIn("profile      embedded, %d bytes" % len(profile), self.assertRun("info", self.path("profile.bmp")).stdout.decode())


class Streams(ToolTestCase):
    def test_standard_input_and_output(self):
        png = self.read("samples/rings.png")
        bmp = self.assertRun("encode", "-", "-", input=png).stdout
        self.assertEqual(bmp[:2], b"BM")
        self.assertRun("encode", self.path("samples", "rings.png"), self.path("file.bmp"))
        self.assertEqual(bmp, self.read("file.bmp"))
        back = self.assertRun("decode", "-", "-", input=bmp).stdout
        self.assertEqual(Image.open(io.BytesIO(back)).tobytes(), Image.open(self.path("samples", "rings.png")).tobytes())
        ppm = self.assertRun("decode", "-", "-", "--to", "ppm", input=bmp).stdout
        self.assertTrue(ppm.startswith(b"P6\n320 240\n255\n"))
        info = json.loads(self.assertRun("info", "--json", "-", input=bmp).stdout)
        self.assertEqual(info[0]["width"], 320)

    def test_fifos_are_read_and_written_whole(self):
        self.assertRun("encode", self.path("samples", "rings.png"), self.path("rings.bmp"))
        fifo_in, fifo_out = self.path("in.fifo"), self.path("out.fifo")
        os.mkfifo(fifo_in)
        os.mkfifo(fifo_out)
        received = []

        def feed():
            with open(fifo_in, "wb") as f:
                f.write(self.read("rings.bmp"))

        def take():
            with open(fifo_out, "rb") as f:
                received.append(f.read())

        feeder = threading.Thread(target=feed, daemon=True)
        reader = threading.Thread(target=take, daemon=True)
        feeder.start()
        reader.start()
        decoded = run("decode", fifo_in, self.path("from-fifo.png"))
        encoded = run("encode", self.path("from-fifo.png"), fifo_out)
        feeder.join(5)
        reader.join(5)
        self.assertEqual(decoded.returncode, 0, text(decoded))
        self.assertEqual(encoded.returncode, 0, text(encoded))
        self.assertFalse(os.path.isfile(fifo_out), "the FIFO stays a FIFO")
        self.assertEqual(received, [self.read("rings.bmp")])

    def test_a_full_disk_names_the_system_error_and_leaves_nothing(self):
        for command, source in (("encode", "samples/rings.png"), ("decode", "rings.bmp")):
            with self.subTest(command=command):
                if command == "decode":
                    self.assertRun("encode", self.path("samples", "rings.png"), self.path("rings.bmp"))
                result = run(command, self.path(source), "/dev/full")
                self.assertEqual(result.returncode, 1)
                self.assertIn("No space left on device", text(result))
        small = self.path("small")
        os.mkdir(small)
        if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", small], capture_output=True).returncode:
            self.skipTest("no small file system can be mounted here")
        try:
            for command, source in (("encode", "samples/rings.png"), ("decode", "rings.bmp")):
                with self.subTest(command=command, on="tmpfs"):
                    result = run(command, self.path(source), os.path.join(small, "out." + ("bmp" if command == "encode" else "png")))
                    self.assertEqual(result.returncode, 1, text(result))
                    self.assertIn("No space left on device", text(result))
                    self.assertEqual(files_in(small), [])
        finally:
            subprocess.run(["umount", small])

    def test_the_output_file_is_written_without_reading_back_or_seeking(self):
        # The host's file stream used to seek, and read a block back, before
        # every row it wrote.
        big = self.path("big.png")
        Image.open(self.path("samples", "rings.png")).resize((1280, 960)).save(big)
        log = self.path("calls.log")
        # The leak checker of a sanitizer build cannot run under a tracer.
        env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
        subprocess.run(["strace", "-f", "-qq", "-e", "trace=openat,lseek,read,write,close", "-o", log, *PROGRAM,
                        "encode", big, self.path("big.bmp"), "--depth", "24", "-j", "1"],
                       check=True, capture_output=True, env=env)
        with open(log) as f:
            lines = f.read().splitlines()
        # The calls on the output's descriptor, from its last opening (the one
        # that writes it) to its closing.
        opening = re.compile(r"openat\(.*big\.bmp\.partial.*\) = (\d+)$")
        opened = max(i for i, line in enumerate(lines) if opening.search(line))
        fd = opening.search(lines[opened]).group(1)
        calls = []
        for line in lines[opened + 1:]:
            call = re.sub(r"^\d+ +", "", line)
            if call.startswith(f"close({fd})"):
                break
            calls += [name for name in ("write", "read", "lseek") if call.startswith(f"{name}({fd},")]
        bmp_bytes = os.path.getsize(self.path("big.bmp"))
        self.assertEqual(calls.count("read"), 0)
        self.assertLessEqual(calls.count("lseek"), 4)
        self.assertLessEqual(calls.count("write"), bmp_bytes // 65536 + 2)


class EndToEnd(ToolTestCase):
    def peak_bytes(self, *args):
        """Runs the program; its exit status and peak resident size."""
        process = subprocess.Popen([*PROGRAM, *args], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        _, status, usage = os.wait4(process.pid, 0)
        process.stderr.close()
        return os.waitstatus_to_exitcode(status), usage.ru_maxrss * 1024

    def big_bmp(self, name, width, height):
        """A 24-bit BMP of `height` rows (negative: top-down) of one noisy row,
        written a row at a time; and that row as RGB."""
        row = bytes((i * 7 + (i // 3) * 13) & 255 for i in range(width * 3))
        path = self.path(name)
        with open(path, "wb") as f:
            f.write(b"BM" + struct.pack("<IHHI", 54 + len(row) * abs(height), 0, 0, 54))
            f.write(struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(row) * abs(height), 2835, 2835, 0, 0))
            for _ in range(abs(height)):
                f.write(row)
        return path, b"".join(row[i:i + 3][::-1] for i in range(0, len(row), 3))

    @unittest.skipIf(EMULATOR, "an emulator's memory is no measure of the program's, and it would take long")
    def test_a_16384_square_file_decodes_holding_one_copy_of_its_image_and_none_when_top_down(self):
        # A sanitizer build's shadow memory makes its peak no measure of the program's.
        sanitized = b"AddressSanitizer" in slurp(PROGRAM[-1])
        side = 16384
        image_bytes = side * side * 3
        for order, height, most in (("bottom-up", side, 1.1 * image_bytes), ("top-down", -side, 0.1 * image_bytes)):
            source, row = self.big_bmp("big.bmp", side, height)
            for output in ("big.png", "big.ppm"):
                with self.subTest(order=order, output=output):
                    status, peak = self.peak_bytes("decode", source, self.path(output), "-q")
                    self.assertEqual(status, 0)
                    if not sanitized:
                        self.assertLess(peak, most,
                                        f"peak {peak / 2**20:.0f} MiB for a {image_bytes / 2**20:.0f} MiB image")
                    with open(self.path(output), "rb") as f:
                        if output.endswith(".ppm"):
                            self.assertEqual(f.readline(), b"P6\n")
                            f.readline(), f.readline()
                            self.assertEqual(f.read(len(row)), row)  # the top row
                        else:
                            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
                    os.remove(self.path(output))
            os.remove(source)
        # The PNG holds the pixels.
        small, row = self.big_bmp("small.bmp", 300, -7)
        self.assertRun("decode", small, self.path("small.png"))
        self.assertEqual(Image.open(self.path("small.png")).tobytes(), row * 7)

    def test_a_refused_file_is_read_no_further_than_its_headers(self):
        # 800 MB claimed and present (sparse), with a compression the module refuses.
        path = self.path("refused.bmp")
        with open(path, "wb") as f:
            f.write(bmp_file(16384, 16384, 24, [b"\0" * 16])[:54])
            f.truncate(800 * 2**20)
        with open(path, "r+b") as f:
            f.seek(30)
            f.write(struct.pack("<I", 4))  # embedded JPEG
        log = self.path("calls.log")
        env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
        result = subprocess.run(["strace", "-f", "-qq", "-e", "trace=openat,read,pread64,close", "-o", log, *PROGRAM,
                                 "decode", path, self.path("refused.png")], capture_output=True, env=env)
        self.assertEqual(result.returncode, 1)
        self.assertIn("refused.bmp: unsupported", text(result))
        with open(log) as f:
            lines = [re.sub(r"^\d+ +", "", line) for line in f.read().splitlines()]
        descriptors = set()
        read = 0
        for line in lines:
            opened = re.search(r'openat\(.*refused\.bmp", .*\) = (\d+)$', line)
            if opened:
                descriptors.add(opened.group(1))
            call = re.match(r"(?:read|pread64)\((\d+),.*\) = (\d+)$", line)
            if call and call.group(1) in descriptors:
                read += int(call.group(2))
            closed = re.match(r"close\((\d+)\)", line)
            if closed:
                descriptors.discard(closed.group(1))
        # The headers, read by the module (through the host's stream, which
        # reads ahead a block) and for the metadata and the message: a few
        # blocks, never the pixels.
        self.assertLess(read, 256 * 1024)

    def test_pngs_are_no_larger_than_pillows(self):
        width, height = 320, 240
        shape = Image.effect_mandelbrot((width, height), (-2.2, -1.2, 1.0, 1.2), 64)
        grain = [Image.effect_noise((width, height), 24) for _ in range(3)]
        colour = Image.merge("RGB", [Image.blend(shape.rotate(120 * c), grain[c], 0.15) for c in range(3)])
        grey = Image.blend(shape, grain[0], 0.15).convert("RGB")  # a grey photograph kept as RGB
        drawing = Image.new("RGB", (width, height), "white")
        drawing.paste((20, 40, 160), (30, 30, 200, 120))
        drawing.paste((200, 10, 10), (150, 100, 300, 220))
        for name, picture in (("colour", colour), ("grey", grey), ("drawing", drawing)):
            with self.subTest(image=name):
                picture.save(self.path(name + ".bmp"))
                picture.save(self.path(name + "-pillow.png"))
                self.assertRun("decode", self.path(name + ".bmp"), self.path(name + ".png"))
                self.assertEqual(Image.open(self.path(name + ".png")).tobytes(), picture.tobytes())
                self.assertLessEqual(os.path.getsize(self.path(name + ".png")),
                                     os.path.getsize(self.path(name + "-pillow.png")))


class Options(ToolTestCase):
    def test_version_is_the_project_version(self):
        with open(os.path.join(SOURCE, "CMakeLists.txt")) as f:
            version = re.search(r"project\(bmpcodec VERSION (\S+)", f.read()).group(1)
        self.assertEqual(self.assertRun("--version").stdout.decode(), f"bmpcodec {version}\n")

    def test_quiet_and_verbose(self):
        quiet = self.assertRun("encode", self.path("samples"), "-o", self.path("q"), "-q")
        self.assertEqual(quiet.stderr, b"")
        verbose = self.assertRun("encode", self.path("samples"), "-o", self.path("v"), "-v")
        lines = text(verbose).splitlines()
        self.assertEqual(len([line for line in lines if " -> " in line]), 5)
        self.assertIn("rings.png -> " + self.path("v", "rings.bmp") + ": 24-bit", text(verbose))
        broken = self.write("broken.png", b"\x89PNG\r\n\x1a\n and no more")
        failed = run("encode", broken, self.path("b.bmp"), "-q")
        self.assertEqual(failed.returncode, 1)
        self.assertEqual(len(text(failed).splitlines()), 1)

    def test_existing_outputs_no_clobber_and_read_only(self):
        target = self.write("keep.bmp", b"the old file")
        source = self.path("samples", "rings.png")
        kept = self.assertRun("encode", source, target, "-n")
        self.assertIn("skipped", text(kept))
        self.assertEqual(self.read("keep.bmp"), b"the old file")
        os.chmod(target, 0o444)
        refused = run("encode", source, target)
        self.assertEqual(refused.returncode, 1)
        self.assertIn("read-only", text(refused))
        self.assertEqual(self.read("keep.bmp"), b"the old file")
        self.assertRun("encode", source, target, "--force")
        self.assertEqual(self.read("keep.bmp")[:2], b"BM")


class Interruption(ToolTestCase):
    def test_an_interrupted_batch_leaves_no_temporary_file(self):
        big = self.path("in", "big0.png")
        os.mkdir(self.path("in"))
        Image.open(self.path("samples", "rings.png")).resize((2400, 1800)).save(big, compress_level=1)
        for i in range(1, 24):
            os.link(big, self.path("in", f"big{i}.png"))
        for sig in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(signal=sig.name):
                out = self.path("out-" + sig.name)
                child = subprocess.Popen([*PROGRAM, "encode", self.path("in"), "-o", out, "-j", "3", "--depth", "8"],
                                         stderr=subprocess.PIPE)
                # Wait until the workers are writing: a file is written for
                # a few milliseconds after its input took far longer to read.
                deadline = time.time() + 30
                while time.time() < deadline and child.poll() is None and not (os.path.isdir(out) and leftovers(out)):
                    time.sleep(0.001)
                written = files_in(out) if os.path.isdir(out) else []
                self.assertTrue(leftovers(out), f"the batch was writing when interrupted (it exited with "
                                f"{child.poll()} after writing {len(written)} files)")
                child.send_signal(sig)
                _, err = child.communicate(timeout=30)
                self.assertEqual(child.returncode, 130, err.decode())
                self.assertIn("interrupted", err.decode())
                self.assertEqual(leftovers(out), [])
                self.assertLess(len(files_in(out)), 24)
                for name in files_in(out):
                    self.assertEqual(Image.open(os.path.join(out, name)).size, (2400, 1800))

    def test_a_worker_stuck_on_its_input_does_not_hold_the_exit(self):
        # The FIFO stays open and empty, so the read never ends: only the
        # grace period, or a second interrupt, ends the run.
        for second in (False, True):
            with self.subTest(second_interrupt=second):
                fifo = self.path(f"stuck-{second}.bmp")
                os.mkfifo(fifo)
                writer = os.open(fifo, os.O_RDWR)
                try:
                    child = subprocess.Popen([*PROGRAM, "decode", fifo, self.path(f"stuck-{second}.png")],
                                             stderr=subprocess.PIPE)
                    time.sleep(0.5)
                    started = time.time()
                    child.send_signal(signal.SIGINT)
                    if second:
                        time.sleep(0.2)
                        child.send_signal(signal.SIGINT)
                    _, err = child.communicate(timeout=30)
                    took = time.time() - started
                finally:
                    os.close(writer)
                self.assertEqual(child.returncode, 130, err.decode())
                self.assertEqual(leftovers(self.dir), [])
                if second:
                    self.assertLess(took, 2.5, "a second interrupt ends the run at once")
                else:
                    self.assertGreater(took, 2.5, "the worker had its grace period")


class Installation(ToolTestCase):
    @unittest.skipUnless(os.environ.get("BMP_BUILD_DIR"), "BMP_BUILD_DIR names no build to install")
    def test_an_installed_program_finds_its_module_wherever_the_tree_is_moved(self):
        prefix = self.path("prefix")
        for component in ("tool", "module"):
            subprocess.run(["cmake", "--install", os.environ["BMP_BUILD_DIR"], "--prefix", prefix, "--component",
                            component], check=True, capture_output=True)
        self.assertEqual(sorted(files_in(prefix)), ["bin", "lib"])
        self.assertTrue(os.path.isfile(os.path.join(prefix, "lib", "bmpcodec", "libbmpcodec.so")))
        moved = self.path("moved")
        os.rename(prefix, moved)
        program = os.path.join(moved, "bin", "bmpcodec")
        result = subprocess.run([*EMULATOR, program, "encode", self.path("samples", "rings.png"), self.path("r.bmp")],
                                capture_output=True)
        self.assertEqual(result.returncode, 0, text(result))
        self.assertIn(b"lib/bmpcodec/libbmpcodec.so",
                      subprocess.run([*EMULATOR, program, "classes"], capture_output=True).stdout)


class Messages(ToolTestCase):
    def test_help_for_the_program_and_every_command(self):
        self.assertIn(b"usage: bmpcodec", self.assertRun("--help").stdout)
        commands = re.findall(rb"^  (\w+) ", self.assertRun("--help").stdout, re.M)
        self.assertEqual(len(commands), len(set(commands)), "each command listed once")
        self.assertEqual(sorted(commands), sorted([b"decode", b"encode", b"info", b"samples", b"classes", b"register"]))
        for command in commands:
            with self.subTest(command=command):
                result = self.assertRun(command.decode(), "--help")
                self.assertTrue(result.stdout.startswith(b"usage: bmpcodec " + command), result.stdout)
                self.assertEqual(result.stderr, b"")

    def test_bad_arguments_give_one_line_and_where_to_look(self):
        cases = [
            ((), "bmpcodec --help"), (("frobnicate",), "bmpcodec --help"), (("decode",), "bmpcodec decode --help"),
            (("decode", "a.bmp"), "bmpcodec decode --help"),
            (("encode", "a.png", "b.bmp", "--depth", "12"), "bmpcodec encode --help"),
            (("decode", "a.bmp", "b.png", "-j", "0"), "bmpcodec decode --help"),
            (("decode", "--bogus", "a.bmp", "b.png"), "bmpcodec decode --help"), (("info",), "bmpcodec info --help"),
            (("classes", "extra"), "bmpcodec classes --help"), (("register", "--bogus"), "bmpcodec register --help"),
            (("encode", self.path("samples", "rings.png"), self.path("x.png")), "bmpcodec encode --help"),
            (("decode", "a.bmp", "b.png", "--max-pixels", "0"), "bmpcodec decode --help"),
            (("info", "--max-pixels", "-5", "a.bmp"), "bmpcodec info --help"),
            (("info", "--max-pixels", "1e6", "a.bmp"), "bmpcodec info --help"),
            (("encode", "a.png", "b.bmp", "--max-pixels", "9"), "bmpcodec encode --help"),
        ]
        for args, see in cases:
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(len(text(result).splitlines()), 1, text(result))
                self.assertIn(f"see {see}", text(result))

    def test_an_empty_folder_fails_and_makes_nothing(self):
        os.mkdir(self.path("empty"))
        for args in (("encode", self.path("empty"), "-o", self.path("out")),
                     ("decode", self.path("empty"), self.path("missing.bmp"), "-o", self.path("out"))):
            with self.subTest(args=args[0]):
                result = run(*args)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(len(text(result).splitlines()), 1, text(result))
                self.assertFalse(os.path.exists(self.path("out")))

    def test_a_refused_file_names_itself_and_its_reason_and_leaves_nothing(self):
        self.assertRun("encode", self.path("samples", "rings.png"), self.path("rings.bmp"), "--depth", "24")
        rings = self.read("rings.bmp")
        embedded = lambda code: rings[:30] + struct.pack("<I", code) + rings[34:]
        cases = [
            ("cut.bmp", rings[:1000], "truncated"),
            ("text.bmp", b"this is not an image at all", "not a BMP file"),
            ("short.bmp", b"hello", "not a BMP file"),
            ("jpeg.bmp", embedded(4), "embedded JPEG"),
            ("png.bmp", embedded(5), "embedded PNG"),
        ]
        for name, data, reason in cases:
            with self.subTest(name=name):
                self.write(name, data)
                out = self.path(name + ".png")
                result = run("decode", self.path(name), out)
                self.assertEqual(result.returncode, 1)
                lines = [line for line in text(result).splitlines() if name in line]
                self.assertEqual(len(lines), 1, text(result))
                self.assertIn(reason, lines[0])
                self.assertFalse(os.path.exists(out))
        self.assertEqual(leftovers(self.dir), [])

    def test_a_file_that_cannot_be_made_or_read_names_the_system_reason(self):
        self.assertRun("encode", self.path("samples", "rings.png"), self.path("rings.bmp"))
        # (command, input, output, the words wanted)
        cases = [
            ("encode", self.path("samples", "rings.png"), self.path("no-folder", "x.bmp"), "No such file or directory"),
            ("decode", self.path("rings.bmp"), self.path("no-folder", "x.png"), "No such file or directory"),
            ("encode", self.path("rings.bmp", "x.png"), self.path("y.bmp"), "Not a directory"),
            ("decode", self.path("missing.bmp"), self.path("z.png"), "cannot open the file: No such file or directory"),
        ]
        for command, source, target, words in cases:
            with self.subTest(command=command, target=target):
                result = run(command, source, target)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(len(text(result).splitlines()), 2, text(result))  # the reason and the summary
                self.assertIn(words, text(result))

    def test_an_existing_output_is_replaced_only_by_a_complete_file(self):
        target = self.write("keep.png", b"the old file")
        cut = self.write("cut.bmp", b"BM" + b"\0" * 60)
        self.assertEqual(run("decode", cut, target).returncode, 1)
        self.assertEqual(self.read("keep.png"), b"the old file")
        self.assertRun("encode", self.path("samples", "gradient.png"), self.path("g.bmp"))
        self.assertRun("decode", self.path("g.bmp"), target)
        self.assertEqual(Image.open(target).size, (256, 192))
        self.assertEqual(leftovers(self.dir), [])

    def test_a_folder_batch_gives_the_same_files_with_one_worker_or_many(self):
        self.write(os.path.join("samples", "broken.png"), b"\x89PNG not really")
        outputs = {}
        for jobs in ("1", "4"):
            out = self.path("out-" + jobs)
            result = run("encode", self.path("samples"), "-o", out, "--depth", "8rle", "-j", jobs)
            self.assertEqual(result.returncode, 1, "one input is broken")
            self.assertIn("broken.png", text(result))
            self.assertRegex(text(result), r"5 of 6 file\(s\) encoded in [0-9.]+ s \(8-bit RLE: 5\), 1 failed")
            outputs[jobs] = {name: slurp(os.path.join(out, name)) for name in files_in(out)}
        self.assertEqual(len(outputs["1"]), 5)
        self.assertEqual(outputs["1"], outputs["4"])
        back = self.path("back")
        result = self.assertRun("decode", self.path("out-4"), "-o", back, "--to", "ppm")
        self.assertIn("5 of 5 file(s) decoded", text(result))
        self.assertEqual(len([n for n in files_in(back) if n.endswith(".ppm")]), 5)

    def test_images_over_the_pixel_limit_are_refused_with_the_reason_and_the_limit_moves(self):
        # 1080 bytes of RLE8 claiming 2^24 x 2^24 pixels: an early end of bitmap.
        palette = bytes(1024)
        header = struct.pack("<IiiHHIIiiII", 40, 1 << 24, 1 << 24, 1, 8, 1, 2, 2835, 2835, 0, 0)
        huge = self.write("huge.bmp", b"BM" + struct.pack("<IHHI", 1080, 0, 0, 1078) + header + palette + b"\0\1")
        reason = "image of 16777216 x 16777216 pixels is over the limit of 1073741824 pixels (--max-pixels)"
        result = run("decode", huge, self.path("huge.png"))
        self.assertEqual(result.returncode, 1)
        self.assertIn("huge.bmp: " + reason, text(result))
        self.assertFalse(os.path.exists(self.path("huge.png")))
        report = run("info", "--json", huge)
        self.assertEqual(report.returncode, 1)
        self.assertEqual(json.loads(report.stdout)[0]["reason"], reason)
        # The limit moves both ways; gradient.png is 256 x 192 = 49152 pixels.
        self.assertRun("encode", self.path("samples", "gradient.png"), self.path("g.bmp"))
        for limit, accepted in (("49152", True), ("49151", False)):
            with self.subTest(limit=limit):
                out = self.path("g-%s.png" % limit)
                result = run("decode", "--max-pixels", limit, self.path("g.bmp"), out)
                self.assertEqual(result.returncode, 0 if accepted else 1, text(result))
                self.assertEqual(os.path.exists(out), accepted)
                if not accepted:
                    self.assertIn("over the limit of 49151 pixels (--max-pixels)", text(result))
                listed = json.loads(run("info", "--json", "--max-pixels", limit, self.path("g.bmp")).stdout)
                self.assertEqual(listed[0]["readable"], accepted)

    def test_info_says_what_the_headers_say_and_why_a_file_is_refused(self):
        self.assertRun("encode", self.path("samples", "palette-stripes.png"), self.path("p.bmp"), "--depth", "8rle")
        cut = self.write("cut.bmp", self.read("p.bmp")[:1078 + 10])
        report = run("info", self.path("p.bmp"), cut)
        self.assertEqual(report.returncode, 1)
        self.assertIn(b"200 x 150, 8 bits per pixel, rle8, bottom-up rows", report.stdout)
        self.assertIn(b"refused      truncated", report.stdout)
        listed = json.loads(run("info", "--json", self.path("p.bmp"), cut).stdout)
        self.assertEqual([entry["readable"] for entry in listed], [True, False])
        self.assertEqual(listed[0]["compression"], "rle8")
        self.assertEqual(listed[0]["paletteEntries"], 256)
        self.assertIn("RLE data ends", listed[1]["reason"])

    def test_register_and_classes_print_what_the_module_says(self):
        result = self.assertRun("register")
        self.assertIn(b'"Brindlemoor"', result.stdout)
        self.assertIn(b"UnderstoodReceptors", result.stdout)
        self.assertIn(b"the module can be unloaded", self.assertRun("classes").stdout)

    def test_progress_on_a_terminal(self):
        args = ["encode", self.path("samples"), "-o", self.path("t"), "-j", "1"]
        self.assertNotIn(b"\r", run(*args[:3], self.path("piped"), "-j", "1").stderr)
        Image.open(self.path("samples", "rings.png")).resize((1600, 1200)).save(self.path("samples", "big.png"))
        for i in range(59):
            os.link(self.path("samples", "big.png"), self.path("samples", f"big-{i}.png"))
        pid, fd = pty.fork()
        if pid == 0:
            import fcntl, termios
            fcntl.ioctl(1, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 50, 0, 0))
            os.execvp(PROGRAM[0], PROGRAM + args)
        seen = b""
        while True:
            try:
                chunk = os.read(fd, 4096)
            except OSError:
                break
            if not chunk:
                break
            seen += chunk
        os.waitpid(pid, 0)
        draws = [d.replace(b"\x1b[K", b"") for d in seen.split(b"\r") if d.startswith(b"[")]
        self.assertGreater(len(draws), 0)
        for draw in draws:
            self.assertLessEqual(len(draw.split(b"\n")[0]), 49, draw)
        # 100 % only once every file is done, and only at the end.
        first_full = next(i for i, d in enumerate(draws) if b"100%" in d)
        self.assertTrue(all(b"100% 65/65" in d for d in draws[first_full:]), draws[first_full:])
        self.assertTrue(all(b"100%" not in d and b"65/65" not in d for d in draws[:first_full]))
        self.assertTrue(any(b"files/s" in d and b"left" in d for d in draws), draws)
        self.assertRegex(seen.decode(), r"65 of 65 file\(s\) encoded in [0-9.]+ s")


if __name__ == "__main__":
    PROGRAM = EMULATOR + [os.path.abspath(sys.argv.pop(1))]
    unittest.main(verbosity=1)
