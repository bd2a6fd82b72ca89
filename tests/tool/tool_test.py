#!/usr/bin/python3
"""The bmpcodec program as a user runs it: real files in a scratch folder,
the program as a subprocess, its exit status, its messages and the files it
leaves behind.

Usage: tool_test.py PATH/TO/bmpcodec
A program built for another processor runs under the command in the
environment variable BMP_EMULATOR (such as qemu-aarch64 and its options).
"""
import os
import pty
import shlex
import struct
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

PROGRAM = None  # the command that runs the program: the emulator's words, then its path


def run(*args, cwd=None):
    return subprocess.run([*PROGRAM, *args], cwd=cwd, capture_output=True, text=True, timeout=120)


def bmp32(width, height, pixels):
    """A bottom-up 32-bit BMP with a 40-byte header; pixels are (b, g, r, x) rows top first."""
    rows = b"".join(bytes(sum(row, ())) for row in reversed(pixels))
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 32, 0, len(rows), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + 40 + len(rows), 0, 0, 54) + info + rows


def read_pam(path):
    """RGB bytes of a PAM file (Pillow 9.4 does not read PAM)."""
    with open(path, "rb") as f:
        data = f.read()
    header, pixels = data.split(b"ENDHDR\n", 1)
    fields = dict(line.split(b" ", 1) for line in header.split(b"\n")[1:] if b" " in line)
    depth = int(fields[b"DEPTH"])
    return b"".join(pixels[i:i + 3] for i in range(0, len(pixels), depth))


def files_in(folder):
    return sorted(os.listdir(folder))


class ToolTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.dir = self.scratch.name
        result = run("samples", self.path("samples"))
        self.assertEqual(result.returncode, 0, result.stderr)

    def tearDown(self):
        self.scratch.cleanup()

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def assertRun(self, *args):
        result = run(*args)
        self.assertEqual(result.returncode, 0, f"{args}: {result.stderr}")
        return result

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
        ]
        for depth, sample, rule in cases:
            with self.subTest(depth=depth, sample=sample):
                source = self.path("samples", sample + ".png")
                bmp = self.path(f"{sample}-{depth}.bmp")
                back = self.path(f"{sample}-{depth}.png")
                self.assertRun("encode", source, bmp, "--depth", depth)
                self.assertRun("decode", bmp, back)
                # An independent reader agrees with the module's reader (Pillow
                # widens 5-bit fields by rounding, the module by repeating bits).
                keep = 0xF8 if depth == "16" else 0xFF
                self.assertEqual(bytes(b & keep for b in Image.open(bmp).convert("RGB").tobytes()),
                                 bytes(b & keep for b in Image.open(back).convert("RGB").tobytes()))
                want, have = Image.open(source), Image.open(back)
                self.assertEqual(want.size, have.size)
                mode = "RGBA" if want.mode == "RGBA" and depth == "32" else "RGB"
                want_bytes, have_bytes = want.convert(mode).tobytes(), have.convert(mode).tobytes()
                if rule == "exact":
                    self.assertEqual(want_bytes, have_bytes)
                elif rule == "five-bit":
                    self.assertEqual(bytes(b & 0xF8 for b in want_bytes), bytes(b & 0xF8 for b in have_bytes))
                else:
                    # A dither keeps every pixel near its colour on average.
                    diff = sum(abs(a - b) for a, b in zip(want_bytes, have_bytes)) / len(want_bytes)
                    self.assertLess(diff, 24)

    def test_32_bit_files_are_opaque_unless_a_fourth_byte_is_set(self):
        opaque = self.write("opaque.bmp", bmp32(2, 1, [[(10, 20, 30, 0), (40, 50, 60, 0)]]))
        alpha = self.write("alpha.bmp", bmp32(2, 1, [[(10, 20, 30, 0), (40, 50, 60, 128)]]))
        self.assertRun("decode", opaque, self.path("opaque.png"))
        self.assertRun("decode", alpha, self.path("alpha.png"))
        self.assertEqual(Image.open(self.path("opaque.png")).mode, "RGB")
        self.assertEqual(list(Image.open(self.path("opaque.png")).getdata()), [(30, 20, 10), (60, 50, 40)])
        self.assertEqual(Image.open(self.path("alpha.png")).mode, "RGBA")
        self.assertEqual(list(Image.open(self.path("alpha.png")).getdata()), [(30, 20, 10, 0), (60, 50, 40, 128)])

    def test_other_output_formats_by_extension(self):
        bmp = self.path("rings.bmp")
        self.assertRun("encode", self.path("samples", "rings.png"), bmp)
        for extension in ("ppm", "pam"):
            with self.subTest(extension=extension):
                out = self.path("rings." + extension)
                self.assertRun("decode", bmp, out)
                have = read_pam(out) if extension == "pam" else Image.open(out).convert("RGB").tobytes()
                self.assertEqual(have, Image.open(bmp).convert("RGB").tobytes())
        # And back: a PPM as the input of encode.
        self.assertRun("encode", self.path("rings.ppm"), self.path("again.bmp"))
        with open(bmp, "rb") as a, open(self.path("again.bmp"), "rb") as b:
            self.assertEqual(a.read(), b.read())

    def test_a_refused_file_names_itself_and_its_reason_and_leaves_nothing(self):
        self.assertRun("encode", self.path("samples", "rings.png"), self.path("rings.bmp"))
        with open(self.path("rings.bmp"), "rb") as f:
            cut = self.write("cut.bmp", f.read()[:1000])
        self.write("text.bmp", b"this is not an image at all")
        cases = [("cut.bmp", "truncated"), ("text.bmp", "malformed")]
        for name, reason in cases:
            with self.subTest(name=name):
                out = self.path(name + ".png")
                result = run("decode", self.path(name), out)
                self.assertEqual(result.returncode, 1)
                lines = [line for line in result.stderr.splitlines() if name in line]
                self.assertEqual(len(lines), 1, result.stderr)
                self.assertIn(reason, lines[0])
                self.assertFalse(os.path.exists(out))
        self.assertNotIn("partial", " ".join(files_in(self.dir)))

    def test_an_existing_output_is_replaced_only_by_a_complete_file(self):
        target = self.write("keep.png", b"the old file")
        cut = self.write("cut.bmp", b"BM" + b"\0" * 60)
        self.assertEqual(run("decode", cut, target).returncode, 1)
        with open(target, "rb") as f:
            self.assertEqual(f.read(), b"the old file")
        self.assertRun("encode", self.path("samples", "gradient.png"), self.path("g.bmp"))
        self.assertRun("decode", self.path("g.bmp"), target)
        self.assertEqual(Image.open(target).size, (256, 192))
        self.assertEqual([n for n in files_in(self.dir) if "partial" in n], [])

    def test_a_folder_batch_gives_the_same_files_with_one_worker_or_many(self):
        self.write(os.path.join("samples", "broken.png"), b"\x89PNG not really")
        outputs = {}
        for jobs in ("1", "4"):
            out = self.path("out-" + jobs)
            result = run("encode", self.path("samples"), "-o", out, "--depth", "8rle", "-j", jobs)
            self.assertEqual(result.returncode, 1, "one input is broken")
            self.assertIn("broken.png", result.stderr)
            self.assertIn("5 of 6 file(s) encoded, 1 failed", result.stderr)
            outputs[jobs] = {}
            for name in files_in(out):
                with open(os.path.join(out, name), "rb") as f:
                    outputs[jobs][name] = f.read()
        self.assertEqual(len(outputs["1"]), 5)
        self.assertEqual(outputs["1"], outputs["4"])
        back = self.path("back")
        result = self.assertRun("decode", self.path("out-4"), "-o", back, "--to", "ppm")
        self.assertIn("5 of 5 file(s) decoded", result.stderr)
        self.assertEqual(len([n for n in files_in(back) if n.endswith(".ppm")]), 5)

    def test_info_says_what_the_headers_say_and_why_a_file_is_refused(self):
        self.assertRun("encode", self.path("samples", "palette-stripes.png"), self.path("p.bmp"), "--depth", "8rle")
        cut = self.write("cut.bmp", open(self.path("p.bmp"), "rb").read()[:1078 + 10])
        text = run("info", self.path("p.bmp"), cut)
        self.assertEqual(text.returncode, 1)
        self.assertIn("200 x 150, 8 bits per pixel, rle8, bottom-up rows", text.stdout)
        self.assertIn("refused      truncated", text.stdout)
        import json
        listed = json.loads(run("info", "--json", self.path("p.bmp"), cut).stdout)
        self.assertEqual([entry["readable"] for entry in listed], [True, False])
        self.assertEqual(listed[0]["compression"], "rle8")
        self.assertEqual(listed[0]["paletteEntries"], 256)
        self.assertIn("RLE data ends", listed[1]["reason"])
        self.assertEqual(self.assertRun("info", "--json", self.path("p.bmp")).returncode, 0)

    def test_bad_arguments_give_a_usage_message(self):
        cases = [
            (), ("frobnicate",), ("decode",), ("decode", "a.bmp"), ("encode", "a.png", "b.bmp", "--depth", "12"),
            ("decode", "a.bmp", "b.png", "-j", "0"), ("decode", "--bogus", "a.bmp", "b.png"), ("info",),
            ("encode", self.path("samples", "rings.png"), self.path("x.png")),
        ]
        for args in cases:
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 2)
                self.assertIn("usage: bmpcodec", result.stderr)

    def test_help_for_the_program_and_every_command(self):
        for args in [("--help",), ("decode", "--help"), ("encode", "--help"), ("info", "--help"),
                     ("samples", "--help")]:
            with self.subTest(args=args):
                result = self.assertRun(*args)
                self.assertIn("usage: bmpcodec", result.stdout)

    def test_register_prints_the_entries(self):
        result = self.assertRun("register")
        self.assertIn('"Brindlemoor"', result.stdout)
        self.assertIn("UnderstoodReceptors", result.stdout)

    def test_progress_shows_only_on_a_terminal(self):
        args = ["encode", self.path("samples"), "-o", self.path("t"), "-j", "1"]
        piped = run(*args)
        self.assertNotIn("\r", piped.stderr)
        pid, fd = pty.fork()
        if pid == 0:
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
        self.assertIn(b"\r[", seen)
        self.assertIn(b"100% 5/5", seen)


if __name__ == "__main__":
    PROGRAM = shlex.split(os.environ.get("BMP_EMULATOR", "")) + [os.path.abspath(sys.argv.pop(1))]
    unittest.main(verbosity=1)
