#!/usr/bin/env python3
"""contained.py ends whatever a test started, whether the test is cut off or ends by itself: a
tmux server with a program in its pane, a daemon in a session of its own that ignores SIGTERM and
a stopped job; the test's status is passed on.

usage: contained_test.py"""
import json
import os
import signal
import subprocess
import sys
import tempfile
import textwrap
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
DEADLINE_SECONDS = 2
RUN_SECONDS = 30

# Starts what a test may leave behind, writes down their process ids, then hangs or ends.
PROBE = textwrap.dedent("""\
    import json, os, signal, subprocess, sys, time
    record, ending = sys.argv[1:3]
    server = f"product-test-{os.getpid()}-1"
    tmux = ["tmux", "-L", server, "-f", "/dev/null"]
    subprocess.run(tmux + ["new-session", "-d", "sleep 1000"], check=True)
    pids = subprocess.run(tmux + ["display-message", "-p", "#{pid} #{pane_pid}"], check=True,
                          capture_output=True, text=True).stdout.split()
    ready = os.pipe()
    if os.fork() == 0:
        os.setsid()
        if os.fork() == 0:
            signal.signal(signal.SIGTERM, signal.SIG_IGN)
            os.write(ready[1], str(os.getpid()).encode())
            time.sleep(1000)
        os._exit(0)
    pids.append(os.read(ready[0], 16).decode())
    stopped = subprocess.Popen(["sleep", "1000"])
    os.kill(stopped.pid, signal.SIGSTOP)
    pids.append(str(stopped.pid))
    with open(record, "w") as f:
        json.dump({"pids": [int(p) for p in pids],
                   "sockets": os.environ.get("TMUX_TMPDIR")}, f)
    if ending == "hang":
        time.sleep(1000)
    sys.exit(3)
    """)


def running(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except FileNotFoundError:
        return False


class Contained(unittest.TestCase):
    def run_probe(self, ending):
        """The launcher's run, and the process ids of what the probe started."""
        directory = tempfile.mkdtemp(prefix="product-contained-")
        self.addCleanup(lambda: subprocess.run(["rm", "-rf", directory]))
        probe, record = os.path.join(directory, "probe.py"), os.path.join(directory, "record")
        with open(probe, "w") as f:
            f.write(PROBE)
        # Output into a file: a pipe would stay open as long as anything of the probe runs.
        with tempfile.TemporaryFile("w+") as output:
            done = subprocess.run([sys.executable, os.path.join(HERE, "contained.py"),
                                   str(DEADLINE_SECONDS), sys.executable, probe, record, ending],
                                  stdout=output, stderr=subprocess.STDOUT, timeout=RUN_SECONDS)
            output.seek(0)
            done.stdout = output.read()
        with open(record) as f:
            return done, json.load(f)

    def assert_nothing_left(self, started):
        self.assertEqual(len(started["pids"]), 4, started)
        left = [pid for pid in started["pids"] if running(pid)]
        for pid in left:  # so that a failure leaves nothing either
            os.kill(pid, signal.SIGKILL)
        self.assertEqual(left, [], "processes still running")
        self.assertFalse(os.path.exists(started["sockets"]), "tmux's sockets removed")

    def test_a_test_cut_off_at_its_deadline_fails_and_leaves_nothing(self):
        done, started = self.run_probe("hang")
        self.assertEqual(done.returncode, 124, done.stdout)
        self.assertIn("cut off after 2 s", done.stdout)
        self.assert_nothing_left(started)

    def test_a_test_that_ends_keeps_its_status_and_leaves_nothing(self):
        done, started = self.run_probe("end")
        self.assertEqual(done.returncode, 3, done.stdout)
        self.assert_nothing_left(started)


if __name__ == "__main__":
    unittest.main(verbosity=2)
