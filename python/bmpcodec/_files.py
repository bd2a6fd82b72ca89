"""Output files that appear only when complete."""
import contextlib
import glob
import itertools
import os

_counter = itertools.count()


def temporary_path(target, tag=""):
    """A hidden name beside ``target`` (the same folder, so that the final
    rename stays on one file system); ``tag`` marks the names of one batch."""
    folder, name = os.path.split(target)
    return os.path.join(folder, f".{name}.partial-{tag}{os.getpid()}-{next(_counter)}")


@contextlib.contextmanager
def pending_output(target, tag=""):
    """Yields a temporary path to write ``target``'s content into; when the
    block completes the file replaces ``target`` in one step, and when it
    fails the file is removed, so that an existing target stays untouched."""
    temporary = temporary_path(target, tag)
    try:
        # Made here first, so that a folder that is missing or closed to us
        # gives the system's own error.
        with open(temporary, "xb"):
            pass
        yield temporary
        os.replace(temporary, target)
    finally:
        if os.path.lexists(temporary):
            os.remove(temporary)


def remove_partials(folder, tag):
    """Removes what writers of batch ``tag`` left in ``folder`` when they
    died mid-file; returns the paths removed."""
    removed = []
    for path in glob.glob(os.path.join(glob.escape(folder), f".*.partial-{tag}*")):
        with contextlib.suppress(FileNotFoundError):
            os.remove(path)
            removed.append(path)
    return removed
