#!/usr/bin/python3
"""BMP to PNG on four workers, side by side in one run: bmpcodec, ImageMagick
and Pillow convert the same batch of 24-bit BMPs (500 of 1024 x 768 by
default, photograph-like), several times, taking turns; the medians of the
time, the total size of the PNGs, and their ratios to bmpcodec's are
printed. ImageMagick and Pillow get the files split into one share for each
worker, one process each. The machine is shared: compare the figures of one
run, not across runs. Exits non-zero when bmpcodec is slower than Pillow or
its files are larger.

Usage: bench/decode_side_by_side.py PATH/TO/bmpcodec [--files N] [--runs N] [--jobs N] [--size W H]
                                    [--keep DIR]
--keep leaves the BMPs in DIR (for png_settings, which measures the PNG
writer's compression settings on them).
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
out = sys.argv[1]
for path in sys.argv[2:]:
    Image.open(path).save(os.path.join(out, os.path.basename(path)[:-4] + ".png"))
"""


def make_bmps(folder, count, width, height):
    """Photograph-like colour images: smooth shapes with grain in each
    channel, the channels apart, each image different."""
    shape = Image.effect_mandelbrot((width, height), (-2.2, -1.2, 1.0, 1.2), 64).filter(ImageFilter.GaussianBlur(3))
    grain = [Image.effect_noise((width, height), 24) for _ in range(3)]
    for i in range(count):
        channels = [Image.blend(shape.rotate(i * 3.6 + 120 * c, resample=Image.BILINEAR), grain[c], 0.15)
                    .point(lambda v, s=i + 40 * c: (v + s) & 255) for c in range(3)]
        Image.merge("RGB", channels).save(os.path.join(folder, f"photo-{i:03}.bmp"))


def shares(files, jobs):
    return [files[k::jobs] for k in range(jobs) if files[k::jobs]]


def run_parallel(commands, env):
    """Starts every command at once and waits for all; the wall time."""
    start = time.perf_counter()
    processes = [subprocess.Popen(c, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) for c in commands]
    failed = [p for p in processes if p.wait() != 0]
    if failed:
        raise RuntimeError(f"{len(failed)} of {len(processes)} processes failed")
    return time.perf_counter() - start


def folder_bytes(folder):
    return sum(os.path.getsize(os.path.join(folder, n)) for n in os.listdir(folder))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bmpcodec")
    parser.add_argument("--files", type=int, default=500)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--size", type=int, nargs=2, default=(1024, 768))
    parser.add_argument("--keep")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="decode-bench-")
    try:
        bmps = os.path.join(work, "bmp")
        os.mkdir(bmps)
        make_bmps(bmps, args.files, *args.size)
        files = sorted(os.path.join(bmps, n) for n in os.listdir(bmps))
        one_thread = dict(os.environ, MAGICK_THREAD_LIMIT="1", OMP_NUM_THREADS="1")
        tools = {
            "bmpcodec": lambda out: [[args.bmpcodec, "decode", bmps, "-o", out, "-j", str(args.jobs), "-q"]],
            "ImageMagick": lambda out: [["mogrify-im6.q16", "-path", out, "-format", "png", *share]
                                        for share in shares(files, args.jobs)],
            "Pillow": lambda out: [["/usr/bin/python3", "-c", PILLOW, out, *share] for share in shares(files, args.jobs)],
        }
        times = {name: [] for name in tools}
        sizes = {}
        # Interleaved runs, so that a noisy moment hits every tool alike.
        for run in range(args.runs):
            for name, commands in tools.items():
                out = os.path.join(work, f"{name}-{run}")
                os.mkdir(out)
                times[name].append(run_parallel(commands(out), one_thread))
                sizes[name] = folder_bytes(out)
                if len(os.listdir(out)) != args.files:
                    raise RuntimeError(f"{name} wrote {len(os.listdir(out))} of {args.files} files")
                shutil.rmtree(out)
        if args.keep:
            shutil.copytree(bmps, args.keep, dirs_exist_ok=True)
        ours, our_bytes = statistics.median(times["bmpcodec"]), sizes["bmpcodec"]
        print(f"{args.files} 24-bit BMPs of {args.size[0]} x {args.size[1]} to PNG, {args.jobs} workers, "
              f"median of {args.runs} runs:")
        for name, samples in times.items():
            median = statistics.median(samples)
            print(f"  {name:12} {median:7.3f} s  {args.files / median:7.1f} files/s  "
                  f"{median / ours:5.2f}x bmpcodec's time  {sizes[name] / 2**20:8.1f} MiB  "
                  f"{sizes[name] / our_bytes:5.3f}x bmpcodec's bytes")
        pillow = statistics.median(times["Pillow"])
        return 0 if ours <= pillow and our_bytes <= sizes["Pillow"] else 1
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    sys.exit(main())
