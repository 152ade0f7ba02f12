#!/usr/bin/env python3
"""Runs a whole-program test so that nothing it started outlives it.

usage: contained.py SECONDS COMMAND [ARGUMENT...]

The test runs in a session of its own, with a folder of its own for tmux's sockets and, unless
it uses Wine, for temporary files (Wine keeps its server's socket below TMPDIR, and every test of
one prefix must reach the same server). At SECONDS it is cut off, which fails it; a Python test
first prints where it was. CTest's own time limit kills with SIGKILL, leaving no time to clean
up, so SECONDS lies below it.

However the test ends, every process it started ends too: this process is a child subreaper, so
the tmux servers, X servers and programs that leave their parents come to it, and it ends them
all. A Wine prefix's server and its system processes (the programs of C:\\windows) serve every
test that uses the prefix at the same time; Wine ends them itself once no program uses them. The
last of these tests to end shuts the server down at once (wineserver -k), unless some Wine
program that no test here started still runs."""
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
GRACE_SECONDS = 3  # for the processes to end on SIGTERM, and for a cut-off test's traceback
POLL_SECONDS = 0.05
REAP_SECONDS = 1  # how often orphans that ended are collected while the test runs
WINESERVER_SECONDS = 10
CUT_OFF = 124  # as timeout(1) ends


def prctl(option, value):
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(option, value, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl")


class Process:
    def __init__(self, pid):
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        self.state, self.parent = fields[0], int(fields[1])
        try:
            program = os.path.basename(os.readlink(f"/proc/{pid}/exe"))
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                first = f.read().split(b"\0")[0].decode(errors="replace")
        except OSError:  # a zombie, or a kernel thread
            program = first = ""
        self.wine = program.startswith("wine")
        # A Wine prefix's own: its server, and its programs from C:\windows.
        self.shared = program.startswith("wineserver") or (
            self.wine and first.lower().startswith("c:\\windows\\"))


def processes():
    table = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                table[int(entry)] = Process(entry)
            except (OSError, IndexError):  # ended meanwhile
                pass
    return table


def below(table, root, spare_shared):
    """The running processes below root; with spare_shared, without a Wine prefix's own."""
    children = {}
    for pid, p in table.items():
        children.setdefault(p.parent, []).append(pid)
    found, pending = [], list(children.get(root, []))
    while pending:
        pid = pending.pop()
        if table[pid].state == "Z" or (spare_shared and table[pid].shared):
            continue
        found.append(pid)
        pending += children.get(pid, [])
    return found


def reap(table, keep=None):
    """Collects the children here that have ended, orphans among them, except keep."""
    for pid, p in table.items():
        if p.parent == os.getpid() and p.state == "Z" and pid != keep:
            try:
                os.waitpid(pid, os.WNOHANG)
            except ChildProcessError:
                pass


def signal_all(pids, number):
    for pid in pids:
        try:
            os.kill(pid, number)
            if number == signal.SIGTERM:
                os.kill(pid, signal.SIGCONT)  # a stopped job takes SIGTERM only once resumed
        except ProcessLookupError:
            pass


def end_all(spare_shared):
    """SIGTERM to everything the test started, SIGKILL to what is still there after the grace;
    names what not even SIGKILL ended."""
    signal_all(below(processes(), os.getpid(), spare_shared), signal.SIGTERM)
    kill_at = time.monotonic() + GRACE_SECONDS
    while True:
        table = processes()
        reap(table)
        left = below(table, os.getpid(), spare_shared)
        if not left and not any(p.parent == os.getpid() and p.state == "Z"
                                for p in table.values()):
            return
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

    def shut_down_when_last(self):
        try:
            fcntl.flock(self.lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            return  # another test uses the prefix
        table = processes()
        ours = set(below(table, os.getpid(), spare_shared=False))
        if any(p.wine and not p.shared and pid not in ours for pid, p in table.items()):
            return  # a Wine program that no test here started may use the prefix
        env = dict(os.environ, WINEPREFIX=self.prefix)
        try:
            subprocess.run(["wineserver", "-k"], env=env, timeout=WINESERVER_SECONDS,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        except (OSError, subprocess.TimeoutExpired):
            pass
        end_all(spare_shared=False)


def wait(test, seconds):
    """The test's status, or None when it is still running at the deadline."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            return test.wait(timeout=max(0, min(REAP_SECONDS, deadline - time.monotonic())))
        except subprocess.TimeoutExpired:
            if time.monotonic() >= deadline:
                return None
        reap(processes(), keep=test.pid)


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
        ended = wait(test, seconds)
        if ended is None:
            print(f"\ncontained.py: cut off after {seconds:g} s: {' '.join(command)}", flush=True)
            test.send_signal(signal.SIGABRT)  # a Python test prints its threads' tracebacks
            wait(test, GRACE_SECONDS)
        else:
            status = ended if ended >= 0 else 128 - ended
    finally:
        end_all(spare_shared=wine is not None)
        if wine:
            wine.shut_down_when_last()
        shutil.rmtree(scratch, ignore_errors=True)
    return status


if __name__ == "__main__":
    sys.exit(run(float(sys.argv[1]), sys.argv[2:]))
