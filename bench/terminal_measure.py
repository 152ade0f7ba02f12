#!/usr/bin/env python3
"""Measures the program on a terminal of its own (a pseudo-terminal): the CPU time it takes
while it waits at the first prompt, and the time from a key's arrival to its echo.

usage: terminal_measure.py PRODUCT [IDLE_SECONDS] [KEYS]

The keys are digits typed into one line, which holds at most 254 of them."""
import os
import pty
import select
import statistics
import struct
import sys
import termios
import fcntl
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "support"))
from dialogue_texts import PROMPT1  # noqa: E402
from waiting import wait_for  # noqa: E402

LINE_BYTES = 254
PROMPT_END = PROMPT1[-1].encode("utf-8")  # as the terminal is sent it


def read_until(fd, marker, seconds=10):
    """Reads the terminal until marker comes; gives what was read."""
    seen = [b""]

    def read_some(left):
        if select.select([fd], [], [], left)[0]:
            seen[0] += os.read(fd, 4096)

    wait_for(lambda: marker in seen[0], repr(marker), lambda: repr(seen[0]), seconds, read_some)
    return seen[0]


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / ticks  # utime and stime


def main():
    product = sys.argv[1]
    idle = float(sys.argv[2]) if len(sys.argv) > 2 else 10
    keys = min(int(sys.argv[3]) if len(sys.argv) > 3 else 100, LINE_BYTES)
    pid, fd = pty.fork()
    if pid == 0:
        os.environ["LANG"] = "C.UTF-8"
        os.execv(product, [product])
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    read_until(fd, PROMPT_END)
    before = cpu_seconds(pid)
    time.sleep(idle)
    spent = cpu_seconds(pid) - before
    print(f"idle at the prompt: {spent:.3f} s of CPU in {idle:.0f} s "
          f"({100 * spent / idle:.2f} % of one core)", flush=True)

    delays = []
    for i in range(keys):
        key = b"123456789"[i % 9: i % 9 + 1]
        start = time.perf_counter()
        os.write(fd, key)
        read_until(fd, key)
        delays.append(time.perf_counter() - start)
    delays.sort()
    print(f"key to echo over {keys} keys: median {1000 * statistics.median(delays):.3f} ms, "
          f"90th {1000 * delays[int(0.9 * keys)]:.3f} ms, max {1000 * delays[-1]:.3f} ms")
    os.kill(pid, 15)
    os.waitpid(pid, 0)


if __name__ == "__main__":
    main()
