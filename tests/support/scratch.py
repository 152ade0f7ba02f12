"""Scratch files of a test, removed when the test ends, whatever its outcome."""
import os
import shutil
import tempfile


def scratch_dir(test, prefix):
    """A new folder that the test's clean-up removes."""
    directory = tempfile.mkdtemp(prefix=prefix)
    test.addCleanup(shutil.rmtree, directory, ignore_errors=True)
    return directory


def held_fifo(test, prefix):
    """A fifo in a scratch folder, with a descriptor of the test's own open on both ends, so that
    a reader of it never sees its end until the test closes it. Gives (path, descriptor)."""
    fifo = os.path.join(scratch_dir(test, prefix), "keys")
    os.mkfifo(fifo)
    keys = os.open(fifo, os.O_RDWR)
    test.addCleanup(os.close, keys)
    return fifo, keys
