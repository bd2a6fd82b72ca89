#!/usr/bin/python3
"""PNG to BMP with one worker, side by side in one run: bmpcodec, ImageMagick
and Pillow encode the same batch of PNGs (100 of 800 x 600 by default), each
in one process, several times; the medians and their ratios are printed.
The machine is shared: compare the figures of one run, not across runs.

Usage: bench/encode_side_by_side.py PATH/TO/bmpcodec [--files N] [--runs N]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageFilter

PILLOW = """
import os, sys
from PIL import Image
src, out = sys.argv[1], sys.argv[2]
for name in sorted(os.listdir(src)):
    Image.open(os.path.join(src, name)).save(os.path.join(out, name[:-4] + ".bmp"))
"""


def make_pngs(folder, count, width, height):
    """Photograph-like images: smooth shapes with grain, each one different."""
    base = Image.effect_mandelbrot((width, height), (-2.2, -1.2, 1.0, 1.2), 64).convert("RGB")
    noise = Image.effect_noise((width, height), 24).convert("RGB")
    base = Image.blend(base.filter(ImageFilter.GaussianBlur(3)), noise, 0.15)
    for i in range(count):
        image = base.rotate(i * 3.6, resample=Image.BILINEAR).point(lambda v, i=i: (v + i) & 255)
        image.save(os.path.join(folder, f"photo-{i:03}.png"))


def timed(command, env=None):
    start = time.perf_counter()
    subprocess.run(command, check=True, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bmpcodec")
    parser.add_argument("--files", type=int, default=100)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--size", type=int, nargs=2, default=(800, 600))
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="encode-bench-")
    try:
        pngs = os.path.join(work, "png")
        os.mkdir(pngs)
        make_pngs(pngs, args.files, *args.size)
        files = sorted(os.path.join(pngs, n) for n in os.listdir(pngs))
        one_thread = dict(os.environ, MAGICK_THREAD_LIMIT="1", OMP_NUM_THREADS="1")
        tools = {
            "bmpcodec": lambda out: [args.bmpcodec, "encode", pngs, "-o", out, "-j", "1", "--depth", "24", "-q"],
            "ImageMagick": lambda out: ["mogrify-im6.q16", "-path", out, "-format", "bmp", *files],
            "Pillow": lambda out: ["/usr/bin/python3", "-c", PILLOW, pngs, out],
        }
        times = {name: [] for name in tools}
        # Interleaved runs, so that a noisy moment hits every tool alike.
        for run in range(args.runs):
            for name, command in tools.items():
                out = os.path.join(work, f"{name}-{run}")
                os.mkdir(out)
                times[name].append(timed(command(out), env=one_thread))
                shutil.rmtree(out)
        ours = statistics.median(times["bmpcodec"])
        print(f"{args.files} PNGs of {args.size[0]} x {args.size[1]} to 24-bit BMP, one worker, "
              f"median of {args.runs} runs:")
        for name, samples in times.items():
            median = statistics.median(samples)
            print(f"  {name:12} {median:7.3f} s  {args.files / median:7.1f} files/s  "
                  f"{median / ours:5.2f}x bmpcodec's time")
        fastest_peer = min(statistics.median(times[n]) for n in ("ImageMagick", "Pillow"))
        return 0 if ours <= fastest_peer else 1
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    sys.exit(main())
