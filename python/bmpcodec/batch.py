"""Converts many files through the codec module on a Dask cluster.

    python3 -m bmpcodec.batch IN... -o OUT [--to png|bmp] [--depth D] [--header 40|124]
                              [-j N | --scheduler ADDRESS]

--to png (the default) reads BMP files and writes PNGs; --to bmp writes BMPs
from PNG, PPM, PGM or PAM files at --depth (auto, the default, 8, 8rle, 16,
24 or 32; --header 40 for the classic header at 32 bits). A folder among the
inputs stands for the files in it that its conversion takes. The outputs are
named after the inputs, in OUT, and are byte for byte what `bmpcodec decode`
and `bmpcodec encode` write.

Without --scheduler the batch starts a local cluster of N worker processes
(-j N; one per processor by default); with it, it joins a running
dask-scheduler at ADDRESS, whose workers must reach the same files under the
same paths and import this package. Each file is one task; a failure is
reported for its file and the rest go on. Every output is written to a
temporary file beside it and renamed when complete, and what a worker that
died mid-file left behind is removed at the end. A progress bar shows on
standard error when it is a terminal. The exit status is 0 when every file
was converted, 1 when any failed, 2 for bad arguments.
"""
import argparse
import logging
import os
import sys
import uuid

import bmpcodec
from bmpcodec import _native
from bmpcodec._files import pending_output, remove_partials

PROGRAM = "bmpcodec.batch"
BMP_EXTENSIONS = (".bmp", ".dib")
INPUTS_FOR = {"png": BMP_EXTENSIONS, "bmp": (".png", ".ppm", ".pgm", ".pam")}


class UsageError(Exception):
    pass


def plan_jobs(inputs, output, to):
    """(input as given, absolute input, absolute output) for every file of
    the inputs; a folder stands for its files with the extensions of `to`."""
    extensions = INPUTS_FOR[to]
    files = []
    for given in inputs:
        if not os.path.isdir(given):
            files.append(given)
            continue
        names = sorted(name for name in os.listdir(given)
                       if os.path.isfile(os.path.join(given, name)) and name.lower().endswith(extensions))
        if not names:
            raise UsageError(f"{given}: the folder holds no file to convert")
        files.extend(os.path.join(given, name) for name in names)
    jobs, seen = [], set()
    for given in files:
        stem = os.path.basename(given)
        if "." in stem[1:]:
            stem = stem[: stem.rindex(".")]
        target = os.path.join(output, stem + "." + to)
        if target.lower() in seen:
            raise UsageError(f"two inputs would both write {target}")
        seen.add(target.lower())
        jobs.append((given, os.path.abspath(given), os.path.abspath(target)))
    return jobs


def decoded(path):
    """A BMP's pixels and palette as the bmpcodec tool holds them: the
    palette keeps the entries up to the highest index used."""
    image = bmpcodec.read(path)
    pixels, palette = image.pixels, image.palette
    if palette is not None:
        palette = palette[: int(pixels.max()) + 1 if pixels.size else 1]
    return pixels, palette


def convert_one(source, target, to, depth, classic_header, tag):
    """One file, on a worker: None when done, else the reason it failed."""
    try:
        if to == "png":
            pixels, palette = decoded(source)
            with pending_output(target, tag) as temporary:
                _native.write_image_file(temporary, "png", pixels, palette, source)
        else:
            with pending_output(target, tag) as temporary:
                _native.encode_image_file(source, temporary, depth, classic_header)
        return None
    except (bmpcodec.BmpError, OSError, ValueError, MemoryError) as error:
        return str(error)


class Progress:
    """The bmpcodec tool's progress bar, on standard error when it is a terminal."""
    WIDTH = 30

    def __init__(self, total, stream=sys.stderr):
        self.total, self.done, self.stream = total, 0, stream
        self.shown = total > 0 and stream.isatty()

    def draw(self):
        if not self.shown:
            return
        fraction = 1.0 if self.total == 0 else self.done / self.total
        filled = int(fraction * self.WIDTH + 0.5)
        self.stream.write(f"\r[{'#' * filled}{' ' * (self.WIDTH - filled)}] {int(fraction * 100 + 0.5):3d}% "
                          f"{self.done}/{self.total}")
        self.stream.flush()

    def step(self):
        self.done += 1
        self.draw()

    def say(self, line):
        if self.shown:
            self.stream.write("\r\033[K")
        self.stream.write(line + "\n")
        self.draw()

    def finish(self):
        if self.shown:
            self.stream.write("\n")


def run(client, jobs, to, depth="auto", classic_header=False, stream=sys.stderr):
    """Converts every job on the client's cluster; returns the inputs (as
    given) that failed, each reported on `stream` with its reason."""
    from dask.distributed import as_completed

    tag = "b" + uuid.uuid4().hex[:12] + "-"
    given_of = {}
    futures = []
    for given, source, target in jobs:
        future = client.submit(convert_one, source, target, to, depth, classic_header, tag, pure=False)
        given_of[future.key] = given
        futures.append(future)
    progress = Progress(len(jobs), stream)
    progress.draw()
    failed = []
    try:
        for future in as_completed(futures):
            given = given_of[future.key]
            if future.status == "finished":
                error = future.result()
            else:
                # The task itself was lost: its workers died (KilledWorker), or it raised.
                exception = future.exception()
                error = f"{type(exception).__name__}: {exception}"
            if error is not None:
                failed.append(given)
                progress.say(f"{PROGRAM}: {given}: {error}")
            progress.step()
            future.release()
    finally:
        client.cancel(futures)
        for folder in {os.path.dirname(target) for _, _, target in jobs}:
            remove_partials(folder, tag)
        progress.finish()
    return failed


def parse_arguments(argv):
    parser = argparse.ArgumentParser(
        prog=f"python3 -m {PROGRAM}", description="Converts files through the BMP codec module on a Dask cluster.",
        epilog="Without --scheduler a local cluster is started; with it the batch joins a running dask-scheduler.")
    parser.add_argument("inputs", nargs="+", metavar="IN", help="files, or folders of files, to convert")
    parser.add_argument("-o", dest="output", required=True, metavar="OUT", help="the folder for the outputs")
    parser.add_argument("--to", choices=("png", "bmp"), default="png", help="the output format (default png)")
    parser.add_argument("--depth", choices=bmpcodec.DEPTHS, help="with --to bmp: the BMP's depth (default auto)")
    parser.add_argument("--header", choices=("40", "124"),
                        help="with --to bmp: the header of 32-bit files (default 124, with alpha bit fields)")
    where = parser.add_mutually_exclusive_group()
    where.add_argument("-j", dest="workers", type=int, metavar="N",
                       help="worker processes of the local cluster (default: one per processor)")
    where.add_argument("--scheduler", metavar="ADDRESS", help="a running dask-scheduler, e.g. tcp://host:8786")
    arguments = parser.parse_args(argv)
    for option in ("depth", "header"):
        if getattr(arguments, option) is not None and arguments.to != "bmp":
            parser.error(f"--{option} goes with --to bmp")
    if arguments.workers is not None and arguments.workers < 1:
        parser.error("-j takes a number of workers from 1")
    return parser, arguments


def connect(arguments, job_count):
    """A client of the cluster the arguments name, and the local cluster
    started for it (None when joining a scheduler)."""
    from dask.distributed import Client, LocalCluster

    if arguments.scheduler is not None:
        return Client(arguments.scheduler, timeout="30s"), None
    workers = arguments.workers or os.cpu_count() or 1
    cluster = LocalCluster(n_workers=max(1, min(workers, job_count)), threads_per_worker=1, processes=True,
                           dashboard_address=None, silence_logs=logging.ERROR)
    return Client(cluster), cluster


def main(argv=None):
    parser, arguments = parse_arguments(argv)
    try:
        os.makedirs(arguments.output, exist_ok=True)
        jobs = plan_jobs(arguments.inputs, arguments.output, arguments.to)
    except UsageError as error:
        parser.error(str(error))
    except OSError as error:
        parser.error(f"{arguments.output}: cannot make the output folder ({error.strerror})")
    try:
        client, cluster = connect(arguments, len(jobs))
    except (OSError, TimeoutError) as error:
        where = arguments.scheduler or "a local cluster"
        print(f"{PROGRAM}: cannot reach {where}: {error}", file=sys.stderr)
        return 1
    try:
        failed = run(client, jobs, arguments.to, arguments.depth or "auto", arguments.header == "40")
    except KeyboardInterrupt:
        print(f"{PROGRAM}: interrupted", file=sys.stderr)
        return 130
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    verb = "encoded" if arguments.to == "bmp" else "decoded"
    summary = f"{len(jobs) - len(failed)} of {len(jobs)} file(s) {verb}"
    print(summary + (f", {len(failed)} failed" if failed else ""), file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    # Through the module's own name, so that the tasks' functions pickle as
    # bmpcodec.batch.convert_one, which the workers import.
    from bmpcodec.batch import main as _main

    sys.exit(_main())
