"""python3 -m bmpcodec.batch as a user runs it: a few hundred generated
files on a local cluster of two worker processes, and through a
dask-scheduler and two dask-worker processes of their own, compared byte
for byte with `bmpcodec -j 1` of the same build; a worker killed mid-batch;
the progress bar; bad arguments."""
import json
import os
import pathlib
import pty
import re
import shutil
import signal
import subprocess
import sys
import time

import numpy as np
import pytest

import bmpcodec
from conftest import bmp_file, fixture_files, noise

HERE = pathlib.Path(__file__).resolve().parent
TIMEOUT = 600  # seconds for a whole batch, on a loaded machine


def batch(*args, stderr=subprocess.PIPE, cwd=None):
    return subprocess.run([sys.executable, "-m", "bmpcodec.batch", *map(str, args)], stdout=subprocess.PIPE,
                          stderr=stderr, text=True, timeout=TIMEOUT, cwd=cwd)


def make_inputs(folder, count, fixtures=True):
    """`count` BMPs of every depth the module writes, odd sizes, the
    project's fixture files, and two files the module refuses (with
    `fixtures`). Returns the names of the refused ones."""
    folder.mkdir()
    depths = ["24", "32", "16", "8", "8rle"]
    for i in range(count):
        shape = (5 + i % 37, 3 + i % 41)
        if i % 7 == 0:
            bmpcodec.write((noise(shape, i) % 9).astype(np.uint8), folder / f"p{i:03d}.bmp",
                           depth=depths[3 + i % 2], palette=noise((9, 3), i))
        else:
            pixels = noise(shape + (4 if i % 5 == 1 else 3,), i)
            bmpcodec.write(pixels, folder / f"n{i:03d}.bmp", depth=depths[i % 5])
    if not fixtures:
        return set()
    for path in fixture_files():
        shutil.copy(path, folder / ("f-" + os.path.basename(path)))
    (folder / "bad-cut.bmp").write_bytes(bmp_file(4, 3, 24, bytes(36))[:-7])
    (folder / "bad-header.bmp").write_bytes(bmp_file(4, 3, 24, bytes(36), header_size=200))
    refused = {path.name for path in folder.iterdir() if not bmpcodec.info(path)["readable"]}
    assert {"bad-cut.bmp", "bad-header.bmp"} <= refused
    return refused


def reported_failures(stderr):
    return {os.path.basename(match) for match in re.findall(r"^bmpcodec\.batch: (.+?): ", stderr, re.M)}


def assert_same_files(have, want, missing=()):
    """`have` holds `want`'s files byte for byte, except those named after
    `missing`, and nothing else: no temporary file either."""
    stems = {os.path.splitext(name)[0] for name in missing}
    expected = sorted(name for name in os.listdir(want) if os.path.splitext(name)[0] not in stems)
    assert sorted(os.listdir(have)) == expected
    for name in expected:
        assert (have / name).read_bytes() == (want / name).read_bytes(), name


class Cluster:
    """A dask-scheduler and dask-worker processes of their own on localhost,
    on ports the system chooses; workers run elsewhere than the test."""

    def __init__(self, folder, workers=2, scheduler_environment=(), preload=None):
        folder.mkdir()
        self.folder = folder
        self.processes = []
        scheduler_file = folder / "scheduler.json"
        environment = dict(os.environ, **dict(scheduler_environment))
        self._start(["dask-scheduler", "--host", "127.0.0.1", "--port", "0", "--no-dashboard",
                     "--scheduler-file", scheduler_file], "scheduler", environment)
        deadline = time.monotonic() + 120
        while not scheduler_file.exists() or not scheduler_file.read_text().strip():
            assert time.monotonic() < deadline, "the scheduler did not start: " + self.logs()
            time.sleep(0.1)
        time.sleep(0.1)
        self.address = json.loads(scheduler_file.read_text())["address"]
        extra = ["--preload", str(preload)] if preload else []
        self.workers = [self._start(["dask-worker", "--scheduler-file", scheduler_file, "--nthreads", "1",
                                     "--no-nanny", "--no-dashboard", "--host", "127.0.0.1", *extra],
                                    f"worker{i}", os.environ) for i in range(workers)]
        from dask.distributed import Client
        with Client(self.address, timeout="120s") as client:
            client.wait_for_workers(workers, timeout=120)

    def _start(self, command, name, environment):
        log = open(self.folder / f"{name}.log", "w")
        process = subprocess.Popen([shutil.which(command[0]) or command[0], *map(str, command[1:])], env=environment,
                                   cwd=self.folder, stdout=log, stderr=subprocess.STDOUT)
        log.close()
        self.processes.append(process)
        return process

    def logs(self):
        return "\n".join(path.read_text() for path in sorted(self.folder.glob("*.log")))

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
        for process in self.processes:
            try:
                process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


@pytest.fixture(scope="module")
def cluster(tmp_path_factory):
    running = Cluster(tmp_path_factory.mktemp("cluster") / "dask")
    yield running
    running.close()


@pytest.fixture(scope="module")
def inputs(tmp_path_factory):
    folder = tmp_path_factory.mktemp("inputs") / "bmp"
    return folder, make_inputs(folder, 300)


@pytest.fixture(scope="module")
def cli_pngs(tool, inputs, tmp_path_factory):
    folder = tmp_path_factory.mktemp("cli") / "png"
    result = tool("decode", inputs[0], "-o", folder, "-j", 1, check=False)
    assert result.returncode == 1 and "failed" in result.stderr
    return folder


def test_a_local_cluster_of_two_workers_gives_the_tools_bytes(inputs, cli_pngs, tmp_path):
    folder, refused = inputs
    result = batch(folder, "-o", tmp_path / "png", "-j", 2)
    assert result.returncode == 1, result.stderr
    assert reported_failures(result.stderr) == refused
    total = len(os.listdir(folder))
    assert f"{total - len(refused)} of {total} file(s) decoded, {len(refused)} failed" in result.stderr
    assert_same_files(tmp_path / "png", cli_pngs)


def test_a_scheduler_and_separate_workers_give_the_tools_bytes(cluster, tool, inputs, cli_pngs, tmp_path):
    folder, refused = inputs
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    # Relative paths, from a folder the workers do not share.
    result = batch(os.path.relpath(folder, elsewhere), "-o", "png", "--scheduler", cluster.address, cwd=elsewhere)
    assert result.returncode == 1, result.stderr
    assert reported_failures(result.stderr) == refused
    assert_same_files(elsewhere / "png", cli_pngs)

    # And back to BMP beside `bmpcodec encode`: at the depth it chooses, and
    # at 8 bits (exact palettes, or dithered).
    for depth in ("auto", "8"):
        tool("encode", cli_pngs, "-o", tmp_path / f"cli-{depth}", "--depth", depth, "-j", 1, "-q")
        result = batch(cli_pngs, "-o", tmp_path / depth, "--to", "bmp", "--depth", depth, "--scheduler",
                       cluster.address)
        assert result.returncode == 0, result.stderr
        assert_same_files(tmp_path / depth, tmp_path / f"cli-{depth}")


def test_the_progress_bar_shows_only_on_a_terminal(cluster, tmp_path):
    folder = tmp_path / "few"
    folder.mkdir()
    for i in range(6):
        bmpcodec.write(noise((8, 8, 3), i), folder / f"x{i}.bmp")
    main, terminal = pty.openpty()
    try:
        result = batch(folder, "-o", tmp_path / "tty", "--scheduler", cluster.address, stderr=terminal)
        os.close(terminal)
        terminal = None
        shown = b""
        while True:
            try:
                chunk = os.read(main, 4096)
            except OSError:
                break
            if not chunk:
                break
            shown += chunk
    finally:
        os.close(main)
        if terminal is not None:
            os.close(terminal)
    assert result.returncode == 0
    assert b"\r[" in shown and b"100% 6/6" in shown and b"6 of 6 file(s) decoded" in shown
    piped = batch(folder, "-o", tmp_path / "pipe", "--scheduler", cluster.address)
    assert "[" not in piped.stderr and "6 of 6 file(s) decoded" in piped.stderr


@pytest.mark.parametrize("allowed_failures", [0, 3])
def test_a_worker_killed_mid_batch_leaves_only_whole_files(tool, tmp_path, allowed_failures):
    """With no retries the task the worker held fails, and the batch reports
    exactly the files it could not convert; with retries it completes."""
    folder = tmp_path / "bmp"
    make_inputs(folder, 24, fixtures=False)
    tool("decode", folder, "-o", tmp_path / "cli", "-j", 1)
    cluster = Cluster(tmp_path / "dask", scheduler_environment={
        "DASK_DISTRIBUTED__SCHEDULER__ALLOWED_FAILURES": str(allowed_failures)}, preload=HERE / "slow_commit.py")
    running = None
    try:
        out = tmp_path / "png"
        running = subprocess.Popen([sys.executable, "-m", "bmpcodec.batch", folder, "-o", out, "--scheduler",
                                    cluster.address], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        victim = cluster.workers[0]
        # The victim dies holding a file it has written but not yet renamed.
        held = re.compile(rf"^\.(.+)\.partial-b[0-9a-f]+-{victim.pid}-\d+$")
        deadline = time.monotonic() + TIMEOUT
        holding = None
        while holding is None:
            assert time.monotonic() < deadline and running.poll() is None, "no file held by the victim"
            names = os.listdir(out) if out.is_dir() else []
            holding = next((held.match(name).group(1) for name in names if held.match(name)), None)
        victim.send_signal(signal.SIGKILL)
        victim.wait()
        _, stderr = running.communicate(timeout=TIMEOUT)
    finally:
        if running is not None and running.poll() is None:
            running.kill()
            running.wait()
        cluster.close()
    failed = reported_failures(stderr)
    if allowed_failures == 0:
        assert running.returncode == 1, stderr
        assert os.path.splitext(holding)[0] + ".bmp" in failed
    else:
        assert running.returncode == 0 and not failed, stderr
    assert_same_files(out, tmp_path / "cli", missing=failed)


# (what is wrong, arguments, message fragment)
BAD_ARGUMENTS = [
    ("no output folder", ["in"], "-o"),
    ("a depth for PNG", ["in", "-o", "out", "--depth", "8"], "--depth goes with --to bmp"),
    ("a header for PNG", ["in", "-o", "out", "--header", "40"], "--header goes with --to bmp"),
    ("an unknown depth", ["in", "-o", "out", "--to", "bmp", "--depth", "12"], "invalid choice"),
    ("workers and a scheduler", ["in", "-o", "out", "-j", "2", "--scheduler", "tcp://127.0.0.1:1"], "not allowed"),
    ("no workers", ["in", "-o", "out", "-j", "0"], "-j"),
    ("an empty folder", ["empty", "-o", "out"], "holds no file"),
    ("two inputs for one output", ["in/x.bmp", "other/x.bmp", "-o", "out"], "both write"),
]


@pytest.mark.parametrize("what, arguments, fragment", BAD_ARGUMENTS, ids=[b[0] for b in BAD_ARGUMENTS])
def test_bad_arguments_give_a_usage_message(tmp_path, what, arguments, fragment):
    (tmp_path / "in").mkdir()
    (tmp_path / "empty").mkdir()
    result = batch(*arguments, cwd=tmp_path)
    assert result.returncode == 2
    assert fragment in result.stderr and "usage:" in result.stderr
