"""Loaded into the test's Dask workers (dask-worker --preload): every output
waits a moment between being written and being renamed into place, so that
a test can kill a worker while it holds a temporary file."""
import contextlib
import time

import bmpcodec.batch

# A worker may run its preload more than once: the original is kept apart.
_pending_output = getattr(bmpcodec.batch, "_fast_pending_output", bmpcodec.batch.pending_output)


@contextlib.contextmanager
def _slow_pending_output(target, tag=""):
    with _pending_output(target, tag) as temporary:
        yield temporary
        time.sleep(0.2)


bmpcodec.batch._fast_pending_output = _pending_output
bmpcodec.batch.pending_output = _slow_pending_output
