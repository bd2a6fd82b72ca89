#!/usr/bin/python3
"""The Python package's speed, in one run (a benchmark, not a test):

1. 4096 x 4096 24-bit, 8-bit and RLE8 files decoded to NumPy through
   bmpcodec.read, beside numpy.asarray(PIL.Image.open(...)) with Pillow's
   own reader; goal: bmpcodec.read at least 3x Pillow on 24-bit and 8-bit.
2. bmpcodec.read beside the module's own rate in codec_bench (run here, on
   files made the same way): goal within 20 %, so that the binding adds no
   copy beyond the one into the array.
3. A thread pool of 4 reading at once, against one thread.
4. The Dask batch on a local cluster, against `bmpcodec decode -j N`, on
   the same files (N: one per processor).
5. When valgrind is installed: instructions per pixel of one bmpcodec.read
   beside one read of codec_bench's, counted by callgrind on 1024 x 1024
   files in a build with symbols (linux64), which repeat from run to run.

Figures are medians of several runs, the two sides of a ratio taking turns.
The machine may be shared: compare within one run. Exits 1 when a goal is
missed.

    cmake --preset release && cmake --build --preset release
    PYTHONPATH=build/release/python /usr/bin/python3 bench/python_bench.py [--size W H] [--runs N]
                                                  [--callgrind-build build/linux64]
"""
import argparse
import concurrent.futures
import logging
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image

import bmpcodec
import bmpcodec.batch

BUILD = os.path.normpath(os.path.join(os.path.dirname(bmpcodec.__file__), "..", ".."))


def median_seconds(run, runs):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        run()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def taking_turns(first, second, runs):
    """Medians of both, run alternately so that both see the same machine."""
    a, b = [], []
    for _ in range(runs):
        a.append(median_seconds(first, 1))
        b.append(median_seconds(second, 1))
    return statistics.median(a), statistics.median(b)


def banded_indices(width, height, seed=99):
    """Flat bands broken by noise (runs and literal stretches), as codec_bench's RLE8 file."""
    y, x = np.mgrid[0:height, 0:width]
    bands = ((x // 53) ^ (y // 29)).astype(np.uint8)
    noisy = (x // 37 + y // 11) % 5 == 0
    return np.where(noisy, np.random.default_rng(seed).integers(0, 256, (height, width), dtype=np.uint8), bands)


def make_files(folder, width, height):
    rng = np.random.default_rng(1)
    palette = rng.integers(0, 256, (256, 3), dtype=np.uint8)
    files = {
        "24-bit": (rng.integers(0, 256, (height, width, 3), dtype=np.uint8), None, "24"),
        "8-bit": (rng.integers(0, 256, (height, width), dtype=np.uint8), palette, "8"),
        "RLE8": (banded_indices(width, height), palette, "8rle"),
    }
    paths = {}
    for name, (pixels, entries, depth) in files.items():
        paths[name] = os.path.join(folder, name + ".bmp")
        bmpcodec.write(pixels, paths[name], depth=depth, palette=entries)
    return paths


class Goals:
    def __init__(self):
        self.missed = 0

    def line(self, name, ours, theirs, unit, goal=None, goal_text=""):
        ratio = ours / theirs
        verdict = ""
        if goal is not None:
            verdict = "met" if ratio >= goal else "MISSED"
            self.missed += ratio < goal
        print(f"{name:<44} {ours:10.1f} {theirs:10.1f} {unit:<9} {ratio:7.2f}  {goal_text:<10} {verdict}")


def pillow_reads(path, rgb):
    with Image.open(path) as image:
        return np.asarray(image.convert("RGB") if rgb else image)


def codec_bench_rates(width, height, runs):
    """The module's read rates (Mpixel/s) by codec_bench's case name."""
    program = os.path.join(BUILD, "bin", "codec_bench")
    if not os.access(program, os.X_OK):
        return {}
    output = subprocess.run([program, "--size", str(width), str(height), "--runs", str(runs), "--no-callgrind"],
                            capture_output=True, text=True).stdout
    rates = {}
    for line in output.splitlines():
        match = re.match(r"(read .+?)\s{2,}(\d+)\s", line)
        if match:
            rates[match.group(1)] = float(match.group(2))
    return rates


def decoding(paths, width, height, runs, goals):
    megapixels = width * height / 1e6
    print(f"Decoding {width} x {height} ({megapixels:.1f} Mpixel) to NumPy, median of {runs} runs\n")
    print(f"{'path':<44} {'bmpcodec':>10} {'other':>10} {'':<9} {'ratio':>7}  {'goal':<10}")
    cases = [
        ("24-bit -> RGB", "24-bit", "rgb", True, 3),
        ("8-bit -> indices (Pillow: mode P)", "8-bit", "auto", False, 3),
        ("8-bit -> RGB", "8-bit", "rgb", True, 3),
        ("RLE8 -> indices (Pillow: mode P)", "RLE8", "auto", False, None),
    ]
    for name, file, kind, rgb, goal in cases:
        path = paths[file]
        # Pillow 9.4 decodes RLE in Python: a few runs are enough.
        turns = runs if file != "RLE8" else min(runs, 3)
        ours, theirs = taking_turns(lambda: bmpcodec.read(path, kind), lambda: pillow_reads(path, rgb), turns)
        goals.line(f"{name}: Mpixel/s vs Pillow", megapixels / ours, megapixels / theirs, "Mpixel/s", goal,
                   f">= {goal}" if goal else "")

    print(f"\nbmpcodec.read beside the module's own rate in codec_bench (its files made the same way; "
          f"the two take turns)\n")
    cases = (("24-bit -> RGB", "24-bit", "read 24-bit -> RGB"), ("8-bit -> RGB", "8-bit", "read 8-bit -> RGB"),
             ("RLE8 -> RGB", "RLE8", "read RLE8 -> RGB"))
    sources = {}
    for name, file, _ in cases:
        with open(paths[file], "rb") as stream:
            sources[(name, "from bytes")] = stream.read()
        sources[(name, "from the file")] = paths[file]
    ours = {key: [] for key in sources}
    theirs = {bench_case: [] for _, _, bench_case in cases}
    for _ in range(max(3, runs // 2)):
        rates = codec_bench_rates(width, height, 3)
        if not rates:
            print("codec_bench is not built here (the release preset builds it)")
            return
        for _, _, bench_case in cases:
            theirs[bench_case].append(rates[bench_case])
        for key, source in sources.items():
            ours[key].append(megapixels / median_seconds(lambda: bmpcodec.read(source, "rgb"), 3))
    for name, _, bench_case in cases:
        for label in ("from bytes", "from the file"):
            goal = 0.8 if label == "from bytes" else None
            goals.line(f"{name} {label}: vs codec_bench", statistics.median(ours[(name, label)]),
                       statistics.median(theirs[bench_case]), "Mpixel/s", goal, ">= 0.8" if goal else "")


def threads(paths, folder, runs):
    print(f"\nA thread pool of 4 reading 24-bit files from memory, against one thread\n")
    small = os.path.join(folder, "small.bmp")
    bmpcodec.write(np.random.default_rng(2).integers(0, 256, (1024, 1024, 3), dtype=np.uint8), small)
    for path, jobs in ((paths["24-bit"], 16), (small, 256)):
        with open(path, "rb") as stream:
            data = stream.read()
        height, width = bmpcodec.read(data).pixels.shape[:2]
        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            four, one = taking_turns(lambda: list(pool.map(lambda _: bmpcodec.read(data), range(jobs))),
                                     lambda: [bmpcodec.read(data) for _ in range(jobs)], runs)
        Goals().line(f"{width} x {height}, 4 threads vs 1: files/s", jobs / four, jobs / one, "files/s")


def callgrind_count(command, toggle, environment=None):
    out = tempfile.mktemp(prefix="bmpcodec-callgrind-")
    try:
        subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", f"--toggle-collect={toggle}",
                        *command], capture_output=True, env=environment, check=True)
        with open(out) as counts:
            return next(int(line.split()[1]) for line in counts if line.startswith("summary:"))
    except (subprocess.CalledProcessError, StopIteration, OSError):
        return None
    finally:
        if os.path.exists(out):
            os.remove(out)


def instructions(build):
    program = os.path.join(build, "bin", "codec_bench")
    extension = os.path.join(build, "python")
    print(f"\nInstructions per pixel (callgrind, 1024 x 1024, one read from memory), {build}\n")
    if not shutil.which("valgrind") or not os.access(program, os.X_OK) or not os.path.isdir(extension):
        print("not counted: needs valgrind, and codec_bench and the package built in that folder")
        return
    environment = dict(os.environ, PYTHONPATH=extension, PYTHONHASHSEED="0")
    for file, bench_case in (("24-bit", "read 24-bit -> RGB"), ("8-bit", "read 8-bit -> RGB"),
                             ("RLE8", "read RLE8 -> RGB")):
        module = callgrind_count([program, "--single", bench_case + " module", "1024", "1024"], "bench_measured_run")
        binding = callgrind_count([sys.executable, os.path.abspath(__file__), "--read-once", file],
                                  "pybmp::ReadThroughModule*", environment)
        if not module or not binding:
            print(f"{file}: not counted (no symbols in that build?)")
            continue
        pixels = 1024 * 1024
        print(f"{file + ' -> RGB: bmpcodec.read vs codec_bench':<44} {binding / pixels:10.2f} {module / pixels:10.2f} "
              f"{'Ir/pixel':<9} {binding / module:7.3f}")


def read_once(file):
    """One read of a 1024 x 1024 file, for callgrind."""
    folder = tempfile.mkdtemp(prefix="bmpcodec-benchmark-")
    try:
        with open(make_files(folder, 1024, 1024)[file], "rb") as stream:
            data = stream.read()
        bmpcodec.read(data, "rgb")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def batches(folder, count, side, runs):
    inputs = os.path.join(folder, "batch")
    os.mkdir(inputs)
    rng = np.random.default_rng(3)
    for i in range(count):
        bmpcodec.write(rng.integers(0, 256, (side, side, 3), dtype=np.uint8), os.path.join(inputs, f"{i:04d}.bmp"))
    workers = os.cpu_count() or 1
    tool = os.path.join(BUILD, "bin", "bmpcodec")
    out = os.path.join(folder, "out")

    def cli():
        shutil.rmtree(out, ignore_errors=True)
        subprocess.run([tool, "decode", inputs, "-o", out, "-j", str(workers)], check=True, capture_output=True)

    def dask_cli():
        shutil.rmtree(out, ignore_errors=True)
        subprocess.run([sys.executable, "-m", "bmpcodec.batch", inputs, "-o", out, "-j", str(workers)], check=True,
                       capture_output=True)

    print(f"\nThe batch: {count} files of {side} x {side} 24-bit to PNG, {workers} workers\n")
    goals = Goals()
    dask_seconds, cli_seconds = taking_turns(dask_cli, cli, runs)
    goals.line("Dask local cluster (started each run) vs -j", count / dask_seconds, count / cli_seconds, "files/s")

    from dask.distributed import Client, LocalCluster
    with LocalCluster(n_workers=workers, threads_per_worker=1, dashboard_address=None,
                      silence_logs=logging.CRITICAL) as cluster, \
            Client(cluster) as client:
        jobs = bmpcodec.batch.plan_jobs([inputs], out, "png")

        def on_cluster():
            shutil.rmtree(out, ignore_errors=True)
            os.mkdir(out)
            with open(os.devnull, "w") as quiet:
                assert not bmpcodec.batch.run(client, jobs, "png", stream=quiet)

        on_cluster()  # the workers import the package once
        dask_seconds, cli_seconds = taking_turns(on_cluster, cli, runs)
    goals.line("Dask local cluster (running) vs -j", count / dask_seconds, count / cli_seconds, "files/s")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--size", nargs=2, type=int, default=(4096, 4096), metavar=("W", "H"))
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--batch", nargs=2, type=int, default=(400, 512), metavar=("FILES", "SIDE"))
    parser.add_argument("--callgrind-build", default=os.path.join(os.path.dirname(BUILD), "linux64"),
                        help="a build with symbols, for the instruction counts (default: build/linux64)")
    parser.add_argument("--read-once", help=argparse.SUPPRESS)
    arguments = parser.parse_args()
    if arguments.read_once:
        read_once(arguments.read_once)
        return 0
    width, height = arguments.size
    folder = tempfile.mkdtemp(prefix="bmpcodec-benchmark-")
    try:
        paths = make_files(folder, width, height)
        goals = Goals()
        decoding(paths, width, height, arguments.runs, goals)
        threads(paths, folder, arguments.runs)
        batches(folder, *arguments.batch, max(3, arguments.runs // 2))
        instructions(arguments.callgrind_build)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return 1 if goals.missed else 0


if __name__ == "__main__":
    sys.exit(main())
