#!/usr/bin/python3
"""Makes the oracle files: BMPs written by ImageMagick and Pillow (and a few
built here byte by byte, for what neither tool writes), and each tool's own
decode of every file as raw RGB or RGBA bytes, with a manifest that names the
oracle of each case and says why.

Usage: make_oracle_files.py OUTPUT_DIR

Manifest lines: name width height channels alpha oracle bmp_file
expected_file other note, where channels is 3 (RGB) or 4 (RGBA), oracle is
"imagemagick", "pillow" or "builder", and alpha says whether the oracle's
alpha is trusted ("compared": an image of 3 channels is opaque, of 4 has
that alpha) or only its colours ("colours"). Runs on the build machine; the test programs of every target
(Linux 64, Linux 32, Windows under wine) read the same files.
"""
import os
import struct
import subprocess
import sys

from PIL import Image

CONVERT = "convert-im6.q16"
WIDTH, HEIGHT = 37, 23  # odd sizes, so that every row has padding


def source_rgb():
    """A picture with smooth ramps, hard edges and a few flat areas."""
    img = Image.new("RGB", (WIDTH, HEIGHT))
    px = img.load()
    for y in range(HEIGHT):
        for x in range(WIDTH):
            if (x // 6 + y // 5) % 3 == 0:
                px[x, y] = (x * 7 % 256, y * 11 % 256, (x * y) % 256)
            elif x < 12:
                px[x, y] = (255, 255, 255) if (x + y) % 2 else (0, 0, 0)
            else:
                px[x, y] = (200, 30 + y * 9, 255 - x * 6)
    return img


def source_rgba():
    img = source_rgb().convert("RGBA")
    px = img.load()
    for y in range(HEIGHT):
        for x in range(WIDTH):
            r, g, b, _ = px[x, y]
            px[x, y] = (r, g, b, (x * 13 + y * 3) % 256)
    return img


def im_decode(path, channels):
    kind = "rgb" if channels == 3 else "rgba"
    return subprocess.run([CONVERT, path, "-depth", "8", kind + ":-"], check=True, capture_output=True).stdout


def pil_decode(path, channels):
    with Image.open(path) as img:
        return img.convert("RGB" if channels == 3 else "RGBA").tobytes()


def header_to_40(data, compression, keep_masks):
    """A BMP with a 124-byte header rewritten as the 40-byte header, followed
    by its three colour masks when keep_masks; the pixel bytes are unchanged."""
    size = struct.unpack_from("<I", data, 14)[0]
    offset = struct.unpack_from("<I", data, 10)[0]
    masks = data[14 + 40:14 + 52]
    info = bytearray(data[14:14 + 40])
    struct.pack_into("<I", info, 0, 40)
    struct.pack_into("<I", info, 16, compression)
    extra = masks if keep_masks else b""
    pixels = data[offset:]
    new_offset = 14 + 40 + len(extra)
    head = bytearray(data[:14])
    struct.pack_into("<I", head, 2, new_offset + len(pixels))
    struct.pack_into("<I", head, 10, new_offset)
    assert size == 124
    return bytes(head + info + extra + pixels)


def bmp(header, palette, pixels, width, height, bits, compression=0, core=False, colors_used=0, masks=b"", gap=b"",
        size=40, held=()):
    """A BMP from its parts; palette entries are (r, g, b). A size other than
    12 and 40 gives that many bytes of the 40-byte fields followed by the
    masks held (52 to 124 bytes) or zeros (the OS/2 header), cut at the size."""
    table = b"".join(bytes([b, g, r]) + (b"" if core else b"\0") for r, g, b in palette)
    if core:
        info = struct.pack("<IHHHH", 12, width, height, 1, bits)
    else:
        info = struct.pack("<IiiHHIIiiII", size, width, height, 1, bits, compression, len(pixels), 2835, 2835,
                           colors_used, 0)
        if size in (52, 56, 108, 124):
            info += struct.pack("<IIII", *(list(held) + [0] * (4 - len(held))))
        info = (info + bytes(max(0, size - len(info))))[:size]
    offset = 14 + len(info) + len(masks) + len(table) + len(gap)
    return b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + masks + table + gap + pixels


def rows(data_rows):
    return b"".join(r + b"\0" * (-len(r) % 4) for r in data_rows)


def pack(indices, bits):
    out = bytearray()
    per = 8 // bits
    for i in range(0, len(indices), per):
        byte = 0
        for k, v in enumerate(indices[i:i + per]):
            byte |= v << (8 - bits * (k + 1))
        out.append(byte)
    return bytes(out)


def widen(v, width):
    """A field's value as 8 bits: its bits repeated until 8 are filled; a
    wider field keeps its top 8."""
    if width >= 8:
        return v >> (width - 8)
    out, filled = v << (8 - width), width
    while filled < 8:
        out |= out >> filled
        filled *= 2
    return out & 0xFF


def fields_bytes(values, masks):
    """One byte per mask for each pixel value, rows given top first and
    stored bottom first."""
    out = bytearray()
    for row in reversed(values):
        for p in row:
            for m in masks:
                shift = (m & -m).bit_length() - 1
                out.append(widen((p & m) >> shift, bin(m).count("1")))
    return bytes(out)


def rewiden(decoded, widths):
    """ImageMagick's decode of narrow fields, widened the way this reader
    widens them: it scales a 4-bit field by shifting alone (its white is
    240) and a 1-bit alpha to 128, but its top bits are the stored value."""
    return bytes(widen(v >> (8 - widths[i % len(widths)]), widths[i % len(widths)]) for i, v in enumerate(decoded))


def profile_first(data):
    """A 124-byte-header BMP whose embedded profile follows its pixels,
    rewritten with the profile between the palette and the pixels; the
    pixel-data offset says where the pixels now start."""
    offset = struct.unpack_from("<I", data, 10)[0]
    profile_at, profile_size = struct.unpack_from("<II", data, 14 + 112)
    assert struct.unpack_from("<I", data, 14)[0] == 124 and 14 + profile_at + profile_size == len(data)
    head, pixels, profile = bytearray(data[:offset]), data[offset:14 + profile_at], data[14 + profile_at:]
    struct.pack_into("<I", head, 10, offset + profile_size)
    struct.pack_into("<I", head, 14 + 112, offset - 14)
    return bytes(head) + profile + pixels


# A colour profile that ImageMagick embeds as it is: a 132-byte ICC header
# with no tags.
ICC_PROFILE = (struct.pack(">I4sI4s4s4s", 132, b"none", 0x02100000, b"mntr", b"RGB ", b"XYZ ") + bytes(12) + b"acsp" +
               bytes(92))


class Hand:
    """A hand-built file: its bytes, a note, and either the expected pixels
    (the builder is the oracle) or the tool whose decode is."""

    def __init__(self, data, note, expected=None, oracle="imagemagick", channels=3, alpha="compared"):
        self.data, self.note, self.expected, self.oracle, self.channels = data, note, expected, oracle, channels
        self.alpha = alpha


def hand_built():
    """Files neither tool writes; decoded by the tools like the others."""
    files = {}
    ramp4 = [(0, 0, 0), (255, 0, 0), (0, 255, 0), (40, 80, 160)]
    w, h = 13, 5
    idx = [[(x + 2 * y) % 4 for x in range(w)] for y in range(h)]
    # Neither tool reads 2-bit files: the expected pixels come from the palette
    # and indices the file was built from (bottom row stored first).
    expected = b"".join(bytes(ramp4[v]) for r in reversed(idx) for v in r)
    files["hand_2bit"] = Hand(bmp(None, ramp4, rows(pack(r, 2) for r in idx), w, h, 2),
                          "2 bits per pixel: neither tool reads them, the builder's own pixels are the oracle", expected)
    pal16 = [(i * 17, 255 - i * 17, (i * 40) % 256) for i in range(16)]
    idx4 = [[(x * 3 + y) % 16 for x in range(w)] for y in range(h)]
    files["hand_core4"] = Hand(bmp(None, pal16, rows(pack(r, 4) for r in idx4), w, h, 4, core=True),
                           "core header at 4 bits")
    files["hand_core1"] = Hand(bmp(None, [(10, 20, 30), (250, 240, 230)], rows(pack([(x ^ y) & 1 for x in range(w)], 1)
                                                                           for y in range(h)), w, h, 1, core=True),
                           "core header at 1 bit")
    rgb_rows = [bytes((x * 19 + y * 7 + c * 50) % 256 for x in range(w) for c in range(3)) for y in range(h)]
    files["hand_core24"] = Hand(bmp(None, [], rows(rgb_rows), w, h, 24, core=True), "core header at 24 bits")
    top_down = bmp(None, [], rows(reversed(rgb_rows)), w, -h, 24)
    files["hand_topdown24"] = Hand(top_down, "negative height: rows stored top-down")
    files["hand_used5_8bit"] = Hand(bmp(None, pal16[:5], rows(bytes((x + y) % 5 for x in range(w)) for y in range(h)), w, h,
                                    8, colors_used=5), "colours used 5 at 8 bits: a short palette")
    files["hand_table24"] = Hand(bmp(None, pal16[:3], rows(rgb_rows), w, h, 24, colors_used=3),
                             "a colour table on a 24-bit file, skipped")
    files["hand_gap24"] = Hand(bmp(None, [], rows(rgb_rows), w, h, 24, gap=b"\x55" * 6),
                           "a gap between the headers and the pixels, given by the offset")
    masks444 = struct.pack("<III", 0x0F00, 0x00F0, 0x000F)
    px444 = rows(b"".join(struct.pack("<H", (x * 0x111 + y * 0x123) & 0x0FFF) for x in range(w)) for y in range(h))
    # Pillow refuses both layouts. ImageMagick widens a 4-bit field by
    # shifting alone (its white is 240) and rounds 10-bit fields to 8 bits;
    # this reader repeats a narrow field's bits (white stays 255) and keeps
    # the top 8 bits of a wide one, so the builder's pixels are the oracle.
    v444 = [[(x * 0x111 + y * 0x123) & 0x0FFF for x in range(w)] for y in range(h)]
    files["hand_fields444"] = Hand(bmp(None, [], px444, w, h, 16, compression=3, masks=masks444),
                               "16-bit 4-4-4 bit fields, widened by repeating their bits",
                               fields_bytes(v444, (0x0F00, 0x00F0, 0x000F)))
    masks101010 = struct.pack("<III", 0x3FF00000, 0x000FFC00, 0x000003FF)
    px101010 = rows(b"".join(struct.pack("<I", (x * 0x2C0B00 + y * 0x1234567) & 0x3FFFFFFF) for x in range(w))
                    for y in range(h))
    v101010 = [[(x * 0x2C0B00 + y * 0x1234567) & 0x3FFFFFFF for x in range(w)] for y in range(h)]
    files["hand_fields101010"] = Hand(bmp(None, [], px101010, w, h, 32, compression=3, masks=masks101010),
                                  "32-bit 10-10-10 bit fields, the top 8 bits of each",
                                  fields_bytes(v101010, (0x3FF00000, 0x000FFC00, 0x000003FF)))
    # RLE4 with a move and odd literal and run lengths; rows bottom-up.
    rle4 = bytes([5, 0x12, 0, 3, 0x34, 0x50, 0, 2, 2, 1, 3, 0x6A, 0, 0,
                  0, 7, 0x9A, 0xBC, 0xDE, 0xF0, 0, 0,
                  13, 0x77, 0, 0, 0, 2, 4, 1, 1, 0xE0, 0, 1,
                  0, 0])  # ImageMagick reports a file that ends at the end of bitmap as cut short
    files["hand_rle4_moves"] = Hand(bmp(None, pal16, rle4, w, h, 4, compression=2),
                                "RLE4 with moves and odd runs: Pillow 9.4 misplaces pixels after a move, ImageMagick "
                                "follows the format")
    rle8 = bytes([4, 9, 0, 3, 1, 2, 3, 0, 0, 2, 3, 1, 2, 200, 0, 0, 0, 5, 5, 6, 7, 8, 9, 0, 0, 1, 0, 0])
    pal256 = [(i, (i * 3) % 256, 255 - i) for i in range(256)]
    files["hand_rle8_moves"] = Hand(bmp(None, pal256, rle8, w, h, 8, compression=1),
                                "RLE8 with a move and an early end of bitmap")

    # The later Windows headers. Pillow 9.4 refuses the 52- and 56-byte ones.
    v565 = [[(x * 0x0843 + y * 0x1111) & 0xFFFF for x in range(w)] for y in range(h)]
    px565 = rows(b"".join(struct.pack("<H", p) for p in r) for r in v565)
    files["hand_v2_565"] = Hand(bmp(None, [], px565, w, h, 16, compression=3, size=52, held=(0xF800, 0x07E0, 0x001F)),
                                "52-byte header, 5-6-5 masks held in it; ImageMagick gives it an alpha of its own",
                                alpha="colours")
    v32 = [[(x * 0x01234567 + y * 0x89ABCDEF + 0x10) & 0xFFFFFFFF for x in range(w)] for y in range(h)]
    px32 = rows(b"".join(struct.pack("<I", p) for p in r) for r in v32)
    bgra = (0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF)
    files["hand_v3_bgra"] = Hand(bmp(None, [], px32, w, h, 32, compression=3, size=56, held=bgra),
                                 "56-byte header, its alpha mask the low byte", channels=4)
    files["hand_v2_32"] = Hand(bmp(None, [], px32, w, h, 32, compression=3, size=52, held=bgra[:3]),
                               "52-byte header at 32 bits, no alpha mask: colours only, ImageMagick's alpha for it "
                               "is neither the top byte nor opaque", alpha="colours")
    files["hand_v5_plain32"] = Hand(bmp(None, [], px32, w, h, 32, size=124, held=(0, 0, 0, 0xFF000000)),
                                    "124-byte header, uncompressed 32 bits: colours only, both tools drop the alpha "
                                    "the alpha mask gives", alpha="colours")
    # 32-bit bit fields whose colours use the top byte, without an alpha
    # mask: opaque. ImageMagick reads 8-bit fields exactly and says opaque;
    # for the wider and narrower fields it scales its own way, so the
    # builder's pixels are the oracle there.
    for name, masks, size in (("hand_rgb32bf", (0xFF000000, 0x00000FF0, 0x00FF0000), 40),
                              ("hand_fields111110", (0xFFE00000, 0x001FFC00, 0x000003FF), 40),
                              ("hand_fields7187", (0xFE000000, 0x01FFFF80, 0x0000007F), 40),
                              ("hand_v2_fields7187", (0xFE000000, 0x01FFFF80, 0x0000007F), 52)):
        data = (bmp(None, [], px32, w, h, 32, compression=3, masks=struct.pack("<III", *masks)) if size == 40
                else bmp(None, [], px32, w, h, 32, compression=3, size=52, held=masks))
        note = "%d-byte header, 32-bit bit fields %08X %08X %08X: the colours use the top byte, no alpha" % (
            (size,) + masks)
        if name == "hand_rgb32bf":
            files[name] = Hand(data, note)
        else:
            files[name] = Hand(data, note + "; the top 8 bits of each field", fields_bytes(v32, masks))
    # Where the lenient readers agree: a colour table that a 24-bit file
    # declares but its pixel-data offset leaves out, and its last row short of
    # its padding (ImageMagick refuses that one); a palette declared longer
    # than the offset allows, whose pixels use the entries that fit (Pillow
    # reads the declared entries, ImageMagick refuses).
    table_left_out = bmp(None, [], rows(rgb_rows), w, h, 24, colors_used=3)
    files["hand_table24_left_out"] = Hand(table_left_out, "colours used 3 on a 24-bit file, the offset right after "
                                          "the header: the table is not there")
    files["hand_last_row_unpadded"] = Hand(bmp(None, [], rows(rgb_rows), w, h, 24)[:-1],
                                           "the last row without its padding byte", oracle="pillow")
    idx16 = [[(x + 2 * y) % 16 for x in range(w)] for y in range(h)]
    files["hand_palette_past_offset"] = Hand(bmp(None, pal16, rows(bytes(r) for r in idx16), w, h, 8, colors_used=256),
                                             "colours used 256 at 8 bits, room for 16 before the offset",
                                             oracle="pillow")
    files["hand_v5_no_alpha"] = Hand(bmp(None, [], px32, w, h, 32, compression=3, size=124,
                                         held=(0xFF0000, 0xFF00, 0xFF, 0)),
                                     "124-byte header whose alpha mask is 0: no alpha, so colours only")
    # Compression 6, which neither tool reads: the builder's pixels.
    files["hand_alpha_fields32"] = Hand(bmp(None, [], px32, w, h, 32, compression=6, masks=struct.pack("<IIII", *bgra)),
                                        "compression 6, four masks after a 40-byte header; neither tool reads it",
                                        fields_bytes(v32, bgra), channels=4)
    argb4444 = (0x0F00, 0x00F0, 0x000F, 0xF000)
    v4444 = [[(x * 0x1357 + y * 0x2468) & 0xFFFF for x in range(w)] for y in range(h)]
    files["hand_alpha_fields16"] = Hand(bmp(None, [], rows(b"".join(struct.pack("<H", p) for p in r) for r in v4444), w,
                                            h, 16, compression=6, masks=struct.pack("<IIII", *argb4444)),
                                        "compression 6 at 16 bits, 4-4-4-4; neither tool reads it",
                                        fields_bytes(v4444, argb4444), channels=4)
    files["hand_v2_alpha_fields"] = Hand(bmp(None, [], px32, w, h, 32, compression=6, size=52, held=bgra[:3],
                                             masks=struct.pack("<I", bgra[3])),
                                         "compression 6 after a 52-byte header: the alpha mask follows it; neither "
                                         "tool reads it", fields_bytes(v32, bgra), channels=4)
    # The OS/2 two-dimensional header: 4-byte palette entries.
    idx8 = [[(x * 7 + y * 13) % 256 for x in range(w)] for y in range(h)]
    px8 = rows(bytes(r) for r in idx8)
    files["hand_os2_64"] = Hand(bmp(None, pal256, px8, w, h, 8, size=64),
                                "the 64-byte OS/2 header: ImageMagick reads 3-byte palette entries after it, Pillow "
                                "the 4-byte ones it has", oracle="pillow")
    files["hand_os2_36"] = Hand(bmp(None, pal16, rows(pack(r, 4) for r in idx4), w, h, 4, size=36, colors_used=16),
                                "the OS/2 header shortened to 36 bytes, colours used its last field")
    files["hand_os2_16"] = Hand(bmp(None, pal256, px8, w, h, 8, size=16),
                                "the OS/2 header shortened to 16 bytes: neither tool reads it, the builder's pixels",
                                b"".join(bytes(pal256[v]) for r in reversed(idx8) for v in r))
    files["hand_os2_24bit"] = Hand(bmp(None, [], rows(rgb_rows), w, h, 24, size=64), "the 64-byte OS/2 header at 24 bits")
    return files


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    src = os.path.join(out, "source.png")
    src_alpha = os.path.join(out, "source_alpha.png")
    source_rgb().save(src)
    source_rgba().save(src_alpha)
    cases = []  # (name, channels, oracle, note)

    def im_write(name, args, source=src):
        subprocess.run([CONVERT, source] + args[:-1] + [args[-1] + ":" + os.path.join(out, name + ".bmp")], check=True)

    im_write("im_bmp3_24", ["BMP3"])
    cases.append(("im_bmp3_24", 3, "imagemagick", "BMP3 24-bit"))
    im_write("im_bmp2_24", ["BMP2"])
    cases.append(("im_bmp2_24", 3, "imagemagick", "BMP2 (core header) 24-bit"))
    for colors, name in ((200, "im_bmp3_p8"), (16, "im_bmp3_p4"), (2, "im_bmp3_p1")):
        im_write(name, ["-type", "Palette", "-colors", str(colors), "-compress", "None", "BMP3"])
        cases.append((name, 3, "imagemagick", "BMP3 palette of %d colours, uncompressed" % colors))
    for colors, name in ((200, "im_bmp2_p8"), (16, "im_bmp2_p4"), (2, "im_bmp2_p1")):
        im_write(name, ["-type", "Palette", "-colors", str(colors), "BMP2"])
        cases.append((name, 3, "imagemagick", "BMP2 (core header) palette of %d colours" % colors))
    im_write("im_bmp3_rle8", ["-type", "Palette", "-colors", "200", "-compress", "RLE", "BMP3"])
    cases.append(("im_bmp3_rle8", 3, "imagemagick", "BMP3 RLE8"))
    im_write("im_bmp3_rle8_16", ["-colors", "16", "BMP3"])
    cases.append(("im_bmp3_rle8_16", 3, "imagemagick", "BMP3 RLE8 of 16 colours (written RLE8 by default)"))

    # ImageMagick's BMP flavour: the 124-byte header (108 bytes for gray and
    # bilevel images), bit fields with the alpha mask for images with alpha.
    icc = os.path.join(out, "profile.icc")
    with open(icc, "wb") as f:
        f.write(ICC_PROFILE)
    for name, args, source, channels, note in (
            ("im_bmp_24", [], src, 3, "BMP 24-bit"),
            ("im_bmp_32", [], src_alpha, 4, "BMP 32-bit with alpha"),
            ("im_bmp_alpha_on", ["-alpha", "on"], src, 4, "BMP -alpha on"),
            ("im_bmp_p8_rle", ["-type", "Palette", "-colors", "200"], src, 3, "BMP palette, RLE8 by default"),
            ("im_bmp_p8", ["-type", "Palette", "-colors", "200", "-compress", "None"], src, 3, "BMP 8-bit palette"),
            ("im_bmp_p4", ["-type", "Palette", "-colors", "16"], src, 3, "BMP 4-bit palette"),
            ("im_bmp_p1", ["-type", "Palette", "-colors", "2"], src, 3, "BMP 1-bit palette"),
            ("im_bmp_gray", ["-type", "Grayscale"], src, 3, "BMP gray, 108-byte header"),
            ("im_bmp_gray_alpha", ["-type", "GrayscaleAlpha"], src_alpha, 4, "BMP gray with alpha, 108-byte header"),
            ("im_bmp_bilevel", ["-type", "Bilevel"], src, 3, "BMP bilevel, 108-byte header"),
            ("im_bmp_rgb555", ["-define", "bmp:subtype=RGB555"], src, 3, "BMP subtype RGB555"),
            ("im_bmp_rgb565", ["-define", "bmp:subtype=RGB565"], src, 3, "BMP subtype RGB565"),
            ("im_bmp_argb8888", ["-define", "bmp:subtype=ARGB8888"], src_alpha, 4, "BMP subtype ARGB8888"),
            ("im_bmp_profile", ["-profile", icc], src, 3, "BMP with an embedded profile after the pixels"),
            ("im_bmp_profile_p4", ["-type", "Palette", "-colors", "16", "-profile", icc], src, 3,
             "BMP 4-bit with an embedded profile after the pixels"),
            ("im_bmp_profile_32", ["-profile", icc], src_alpha, 4, "BMP 32-bit with an embedded profile")):
        im_write(name, args + ["BMP"], source)
        cases.append((name, channels, "imagemagick", note))
    im_write("im_bmp3_32", ["-define", "bmp3:alpha=true", "BMP3"], src_alpha)
    cases.append(("im_bmp3_32", 4, "imagemagick", "BMP3 32-bit with alpha, the top byte"))
    # The subtypes with narrow alpha: see rewiden().
    for subtype, widths in (("ARGB1555", (5, 5, 5, 1)), ("ARGB4444", (4, 4, 4, 4))):
        name = "im_bmp_" + subtype.lower()
        im_write(name, ["-define", "bmp:subtype=" + subtype, "BMP"], src_alpha)
        with open(os.path.join(out, name + ".expected"), "wb") as f:
            f.write(rewiden(im_decode(os.path.join(out, name + ".bmp"), 4), widths))
        cases.append((name, 4, "imagemagick-written",
                      "BMP subtype %s; the tool's decode with its narrow fields widened by repeating their bits" %
                      subtype))
    # A profile stored before the pixels, which ImageMagick does not write:
    # its file rewritten, its decode of the file it wrote.
    for name, channels in (("im_bmp_profile", 3), ("im_bmp_profile_p4", 3)):
        with open(os.path.join(out, name + ".bmp"), "rb") as f:
            data = f.read()
        with open(os.path.join(out, name + "_first.bmp"), "wb") as f:
            f.write(profile_first(data))
        with open(os.path.join(out, name + "_first.expected"), "wb") as f:
            f.write(im_decode(os.path.join(out, name + ".bmp"), channels))
        cases.append((name + "_first", channels, "imagemagick-written",
                      "the profile moved before the pixels; the tool's decode of its own file"))

    # ImageMagick 6 writes its 16- and 32-bit subtypes with the 124-byte
    # header (its BMP3 16-bit files lack their masks, and it misreads them
    # itself); the header is rewritten as the 40-byte one with the masks,
    # and the tool's decode of its own 124-byte file is the oracle.
    for subtype, name, compression, keep, channels, source in (
            ("RGB565", "im_fields565", 3, True, 3, src),
            ("RGB555", "im_fields555", 3, True, 3, src),
            ("RGB555", "im_plain555", 0, False, 3, src),
            ("ARGB8888", "im_fields8888", 3, True, 4, src_alpha)):
        v5 = os.path.join(out, name + "_v5.bmp")
        subprocess.run([CONVERT, source, "-define", "bmp:subtype=" + subtype, "BMP:" + v5], check=True)
        with open(v5, "rb") as f:
            data = f.read()
        with open(os.path.join(out, name + ".bmp"), "wb") as f:
            f.write(header_to_40(data, compression, keep))
        with open(os.path.join(out, name + ".expected"), "wb") as f:
            f.write(im_decode(v5, channels))
        cases.append((name, channels, "imagemagick-written",
                      "%s, rewritten to the 40-byte header; the tool's decode of its own file" % subtype))

    # Pillow's writer, modes 1, L, P, RGB, RGBA; Pillow's own decode.
    base = Image.open(src).convert("RGB")
    for mode, name in (("1", "pil_1"), ("L", "pil_L"), ("P", "pil_P"), ("RGB", "pil_RGB")):
        img = base.convert(mode) if mode != "P" else base.convert("P", palette=Image.ADAPTIVE, colors=100)
        img.save(os.path.join(out, name + ".bmp"))
        cases.append((name, 3, "pillow", "Pillow mode " + mode))
    Image.open(src_alpha).save(os.path.join(out, "pil_RGBA.bmp"))
    # Pillow 9.4 reads 32-bit files back as RGB (the fourth byte dropped);
    # ImageMagick keeps it as alpha.
    cases.append(("pil_RGBA", 4, "imagemagick", "Pillow mode RGBA; Pillow reads the alpha back as padding"))

    for name, hand in hand_built().items():
        with open(os.path.join(out, name + ".bmp"), "wb") as f:
            f.write(hand.data)
        if hand.expected is not None:
            with open(os.path.join(out, name + ".expected"), "wb") as f:
                f.write(hand.expected)
            cases.append((name, hand.channels, "builder", "built by hand, the builder's pixels: " + hand.note,
                          hand.alpha))
        else:
            cases.append((name, hand.channels, hand.oracle, "built by hand: " + hand.note, hand.alpha))

    lines = []
    for case in cases:
        name, channels, oracle, note = case[:4]
        alpha = case[4] if len(case) > 4 else "compared"
        decoded_here = oracle in ("imagemagick", "pillow")  # not a file the tool wrote and decoded before
        path = os.path.join(out, name + ".bmp")
        expected = os.path.join(out, name + ".expected")
        if oracle == "imagemagick":
            data = im_decode(path, channels)
        elif oracle == "pillow":
            data = pil_decode(path, channels)
        else:  # imagemagick-written or builder: already written
            oracle = "imagemagick" if oracle == "imagemagick-written" else oracle
            with open(expected, "rb") as f:
                data = f.read()
        with open(expected, "wb") as f:
            f.write(data)
        # A tool trusted to say an image of colours is opaque must say so.
        if alpha == "compared" and channels == 3 and decoded_here:
            rgba = im_decode(path, 4) if oracle == "imagemagick" else pil_decode(path, 4)
            if any(a != 255 for a in rgba[3::4]):
                raise SystemExit("%s: %s gives it alpha; mark its alpha colours only" % (name, oracle))
        # The other tool's view, for the record: where the two disagree.
        other = "pillow" if oracle == "imagemagick" else "imagemagick"
        try:
            other_data = pil_decode(path, channels) if other == "pillow" else im_decode(path, channels)
            agree = "agree" if other_data == data else "disagree"
        except Exception:
            agree = "unreadable"
        with open(path, "rb") as f:
            head = f.read(26)
        width, height = WIDTH, HEIGHT
        if name.startswith("hand_"):
            size = struct.unpack_from("<I", head, 14)[0]
            if size == 12:
                width, height = struct.unpack_from("<HH", head, 18)
            else:
                width, height = struct.unpack_from("<ii", head, 18)
                height = abs(height)
        lines.append("%s %d %d %d %s %s %s %s %s-%s %s" % (name, width, height, channels, alpha, oracle, name + ".bmp",
                                                          name + ".expected", other, agree, note.replace(" ", "_")))
    with open(os.path.join(out, "manifest.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
