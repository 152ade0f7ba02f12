#!/usr/bin/env python3
"""Runs inside a tmux pane: a terminal in another character set for the command it starts on a
pseudo-terminal of its own. The command's bytes are decoded with Python's codec for that set
(undefined bytes show as U+FFFD) and shown in UTF-8; typed UTF-8 goes to the command encoded in
the set, "?" for what it lacks. So the pane shows what a terminal set to that character set
would, by a conversion of its own, not the C library's.

usage: charset_bridge.py CODEC COMMAND..."""
import codecs
import fcntl
import os
import pty
import select
import sys
import termios
import tty

CHUNK = 4096


def main():
    codec = sys.argv[1]
    size = fcntl.ioctl(0, termios.TIOCGWINSZ, b"\0" * 8)
    pid, master = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, size)
        os.execvp(sys.argv[2], sys.argv[2:])
    tty.setraw(0)  # every key reaches the command's own terminal, which treats it as it is set
    shown = codecs.getincrementaldecoder(codec)(errors="replace")
    typed = codecs.getincrementaldecoder("utf-8")(errors="replace")
    while True:
        ready, _, _ = select.select([0, master], [], [])
        if master in ready:
            try:
                data = os.read(master, CHUNK)
            except OSError:  # the command and all it started have ended
                data = b""
            if not data:
                return
            os.write(1, shown.decode(data).encode("utf-8"))
        if 0 in ready:
            data = os.read(0, CHUNK)
            if not data:
                return
            os.write(master, typed.decode(data).encode(codec, errors="replace"))


if __name__ == "__main__":
    main()
