#!/usr/bin/python3
"""The Windows build of bmpcodec under wine, as a user runs it: a file name
outside any ANSI code page, a wildcard the program expands itself, palettes
kept both ways through the Windows Imaging Component, and PNGs as small as
another writer's.

Usage: wine_tool_test.py PATH/TO/wine-run.sh PATH/TO/bmpcodec.exe
"""
import io
import json
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from PIL import Image, ImageCms

from tool_test import bmp_file, every_kind_of_png, imagemagick_rgba, png_chunks, read_pam

WINE = None
PROGRAM = None


def run(*args, cwd):
    return subprocess.run([WINE, PROGRAM, *args], cwd=cwd, capture_output=True, timeout=300, env=ENV)


ENV = dict(os.environ, LANG="C.UTF-8")
# What a Unix parent sees of STATUS_CONTROL_C_EXIT, the status of a program
# that Ctrl-C ended.
CONTROL_C_EXIT = 0xC000013A & 0xFF


class WindowsTool(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        cls.dir = cls.scratch.name
        cls.folder = os.path.join(cls.dir, "写真")
        result = run("samples", "写真", cwd=cls.dir)
        assert result.returncode == 0, result.stderr

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def assertRun(self, *args):
        result = run(*args, cwd=self.dir)
        self.assertEqual(result.returncode, 0, f"{args}: {result.stderr.decode('utf-8', 'replace')}")
        return result

    def test_a_name_outside_the_ansi_code_page(self):
        self.assertRun("encode", "写真\\rings.png", "写真\\照片.bmp", "--depth", "24")
        bmp = os.path.join(self.folder, "照片.bmp")
        self.assertTrue(os.path.isfile(bmp))
        self.assertEqual(Image.open(bmp).tobytes(), Image.open(os.path.join(self.folder, "rings.png")).tobytes())
        self.assertIn("写真\\照片.bmp: 320 x 240".encode(), self.assertRun("info", "写真\\照片.bmp").stdout)

    def test_a_wildcard_is_expanded_by_the_program(self):
        for name in ("gradient", "odd-37x23"):
            self.assertRun("encode", f"写真\\{name}.png", f"写真\\{name}.bmp")
        listed = json.loads(self.assertRun("info", "--json", "写真\\*.bmp").stdout)
        names = sorted(os.path.basename(entry["file"].replace("\\", "/")) for entry in listed)
        self.assertIn("gradient.bmp", names)
        self.assertIn("odd-37x23.bmp", names)
        self.assertTrue(all(entry["readable"] for entry in listed))

    def test_palettes_are_kept_both_ways(self):
        self.assertRun("encode", "写真\\palette-stripes.png", "stripes.bmp", "--depth", "8")
        written = Image.open(os.path.join(self.dir, "stripes.bmp"))
        self.assertEqual(written.mode, "P")
        self.assertEqual(len(set(written.getdata())), 16)
        self.assertRun("decode", "stripes.bmp", "stripes.png")
        back = Image.open(os.path.join(self.dir, "stripes.png"))
        self.assertEqual(back.mode, "P")
        source = Image.open(os.path.join(self.folder, "palette-stripes.png"))
        self.assertEqual(back.convert("RGB").tobytes(), source.convert("RGB").tobytes())

    def test_ctrl_c_stops_a_batch_and_leaves_no_temporary_file(self):
        # Wine turns SIGINT into the console's Ctrl-C event.
        source = os.path.join(self.dir, "big")
        os.mkdir(source)
        Image.open(os.path.join(self.folder, "rings.png")).resize((2400, 1800)).save(os.path.join(source, "0.png"),
                                                                                     compress_level=1)
        for i in range(1, 60):
            os.link(os.path.join(source, "0.png"), os.path.join(source, f"{i}.png"))
        out = os.path.join(self.dir, "big-out")
        child = subprocess.Popen([WINE, PROGRAM, "encode", "big", "-o", "big-out", "-j", "2", "--depth", "8"],
                                 cwd=self.dir, stderr=subprocess.PIPE, env=ENV)
        partial = lambda: [n for n in os.listdir(out) if "partial" in n] if os.path.isdir(out) else []
        deadline = time.time() + 120
        while time.time() < deadline and not partial():
            time.sleep(0.02)
        self.assertTrue(partial(), "the batch was writing when interrupted")
        child.send_signal(signal.SIGINT)
        _, err = child.communicate(timeout=60)
        self.assertEqual(child.returncode, CONTROL_C_EXIT, err.decode("utf-8", "replace"))
        self.assertIn(b"interrupted", err)
        self.assertEqual(partial(), [])
        self.assertLess(len(os.listdir(out)), 60)

    def test_resolution_profile_and_srgb_are_kept(self):
        profile = ImageCms.ImageCmsProfile(ImageCms.createProfile("sRGB")).tobytes()
        row = [bytes([1, 2, 3, 4, 5, 6, 0, 0])]
        files = {
            "profile": bmp_file(2, 1, 24, row, header=124, colour_space=0x4D424544, profile=profile, ppm=11811),
            "srgb": bmp_file(2, 1, 24, row, header=124, colour_space=0x73524742),
        }
        for name, data in files.items():
            with open(os.path.join(self.dir, name + ".bmp"), "wb") as f:
                f.write(data)
            self.assertRun("decode", name + ".bmp", name + ".png")
        with open(os.path.join(self.dir, "profile.png"), "rb") as f:
            self.assertEqual(png_chunks(f.read())[:3], [b"IHDR", b"iCCP", b"pHYs"])
        decoded = Image.open(os.path.join(self.dir, "profile.png"))
        self.assertEqual(decoded.info["icc_profile"], profile)
        self.assertEqual(round(decoded.info["dpi"][0]), 300)
        with open(os.path.join(self.dir, "srgb.png"), "rb") as f:
            self.assertIn(b"sRGB", png_chunks(f.read()))

    def test_pngs_of_every_kind_read_as_imagemagick_reads_them(self):
        # The same table as on Linux, through the imaging component: grey
        # and 16-bit files are reduced by the program, not the component.
        pngs = every_kind_of_png(self.dir)
        os.mkdir(os.path.join(self.dir, "kinds"))
        for name, data in pngs:
            with open(os.path.join(self.dir, "kinds", name + ".png"), "wb") as f:
                f.write(data)
        self.assertRun("encode", "kinds", "-o", "kinds-bmp", "--depth", "32", "--header", "40", "-q")
        self.assertRun("decode", "kinds-bmp", "-o", "kinds-pam", "--to", "pam", "-q")
        for name, _ in pngs:
            with self.subTest(png=name):
                want = imagemagick_rgba(os.path.join(self.dir, "kinds", name + ".png"))
                have = read_pam(os.path.join(self.dir, "kinds-pam", name + ".pam"))
                self.assertEqual(len(want), len(have))
                self.assertLessEqual(max(abs(a - b) for a, b in zip(want, have)), 1)

    def test_pngs_are_as_small_as_another_writer_makes_them(self):
        self.assertRun("encode", "写真\\rings.png", "rings.bmp", "--depth", "24")
        self.assertRun("decode", "rings.bmp", "rings.png")
        ours = os.path.getsize(os.path.join(self.dir, "rings.png"))
        theirs = io.BytesIO()
        Image.open(os.path.join(self.dir, "rings.bmp")).save(theirs, "PNG")
        self.assertLess(ours, len(theirs.getvalue()) * 1.15)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(2))
    WINE = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=1)
