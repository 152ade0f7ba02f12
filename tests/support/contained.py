#!/usr/bin/env python3
"""Runs a whole-program test so that nothing it started outlives it.

usage: contained.py SECONDS COMMAND [ARGUMENT...]

The test runs in a session of its own, with a folder of its own for tmux's sockets (and for
temporary files, unless it uses Wine, whose server lives below TMPDIR and must be shared by every
test of one prefix). At SECONDS it is cut off, which fails it: a Python test first prints where
it was. CTest's own time limit kills with SIGKILL, which leaves no time to clean up, so SECONDS
lies below it. However the test ends, every process it started ends too: this process is a child
subreaper, so the tmux servers, X servers and programs that left their parents come to it. A Wine
prefix's server and system processes are shared by the tests that use the prefix at the same
time: the last of them to end shuts the prefix's server down (wineserver -k)."""
import ctypes
import fcntl
import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time

PR_SET_PDEATHSIG, PR_SET_CHILD_SUBREAPER = 1, 36
GRACE_SECONDS = 3  # for the processes to end on SIGTERM, and for a traceback
POLL_SECONDS = 0.05
WINESERVER_SECONDS = 10
CUT_OFF = 124  # as timeout(1) ends


def prctl(option, value):
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(option, value, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl")


def processes():
    """Every running process's parent and whether it runs a program of Wine."""
    table = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            wine = os.path.basename(os.readlink(f"/proc/{entry}/exe")).startswith("wine")
        except OSError:  # ended meanwhile, or no program (a kernel thread)
            continue
        if fields[0] != "Z":
            table[int(entry)] = (int(fields[1]), wine)
    return table


def reap():
    """Collects the children that have ended, the orphans that came here among them."""
    try:
        while os.waitpid(-1, os.WNOHANG)[0] > 0:
            pass
    except ChildProcessError:
        pass


def started(spare_wine):
    """The processes below this one. With spare_wine, the Wine processes that came here as
    orphans (a prefix's server and its system processes) and what they started are left out."""
    table = processes()
    children = {}
    for pid, (parent, _) in table.items():
        children.setdefault(parent, []).append(pid)
    found, pending = [], list(children.get(os.getpid(), []))
    while pending:
        pid = pending.pop()
        if spare_wine and table[pid][1] and table[pid][0] == os.getpid():
            continue
        found.append(pid)
        pending += children.get(pid, [])
    return found


def signal_all(pids, number):
    for pid in pids:
        try:
            os.kill(pid, number)
            if number == signal.SIGTERM:
                os.kill(pid, signal.SIGCONT)  # a stopped job takes SIGTERM only once resumed
        except ProcessLookupError:
            pass


def end_all(spare_wine):
    """SIGTERM to everything the test started, SIGKILL to what is still there after the grace;
    names what not even SIGKILL ended."""
    signal_all(started(spare_wine), signal.SIGTERM)
    kill_at = time.monotonic() + GRACE_SECONDS
    while True:
        reap()
        left = started(spare_wine)
        if not left:
            return reap()
        if time.monotonic() > kill_at + GRACE_SECONDS:
            print(f"contained.py: processes {left} do not end", flush=True)
            return
        if time.monotonic() > kill_at:
            signal_all(left, signal.SIGKILL)
        time.sleep(POLL_SECONDS)


class WinePrefix:
    """The tests that use a Wine prefix hold a shared lock on a file beside it."""

    def __init__(self, prefix):
        self.prefix = prefix
        os.makedirs(os.path.dirname(prefix) or ".", exist_ok=True)
        self.lock = os.open(prefix + ".users", os.O_RDWR | os.O_CREAT, 0o644)
        fcntl.flock(self.lock, fcntl.LOCK_SH)

    def last_user(self):
        try:
            fcntl.flock(self.lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
            return True
        except BlockingIOError:
            return False

    def shut_down(self):
        env = dict(os.environ, WINEPREFIX=self.prefix)
        try:
            subprocess.run(["wineserver", "-k"], env=env, timeout=WINESERVER_SECONDS,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        except (OSError, subprocess.TimeoutExpired):
            pass


def run(seconds, command):
    prctl(PR_SET_CHILD_SUBREAPER, 1)
    prefix = os.environ.get("WINEPREFIX")
    wine = WinePrefix(prefix) if prefix else None
    scratch = tempfile.mkdtemp(prefix="product-test-")
    env = dict(os.environ, TMUX_TMPDIR=scratch, PYTHONFAULTHANDLER="1")
    if not wine:
        env["TMPDIR"] = scratch

    def child():
        prctl(PR_SET_PDEATHSIG, signal.SIGKILL)
        resource.setrlimit(resource.RLIMIT_CORE, (0, resource.getrlimit(resource.RLIMIT_CORE)[1]))

    def stop(number, _):
        raise SystemExit(128 + number)

    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, stop)
    status = CUT_OFF
    try:
        test = subprocess.Popen(command, env=env, start_new_session=True, preexec_fn=child)
        try:
            status = test.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            print(f"\ncontained.py: cut off after {seconds:g} s: {' '.join(command)}", flush=True)
            test.send_signal(signal.SIGABRT)  # a Python test prints its threads' tracebacks
            try:
                test.wait(timeout=GRACE_SECONDS)
            except subprocess.TimeoutExpired:
                pass
    finally:
        end_all(spare_wine=wine is not None)
        if wine and wine.last_user():
            wine.shut_down()
            end_all(spare_wine=False)
        shutil.rmtree(scratch, ignore_errors=True)
    return status if status >= 0 else 128 - status


if __name__ == "__main__":
    sys.exit(run(float(sys.argv[1]), sys.argv[2:]))
