#!/usr/bin/env python3
"""Runs inside a tmux pane: fills the screen with lines of its own, runs the program as a person
would start it and records how it ended and the terminal's modes before and after it.

usage: run_product.py DIR PRODUCT [--stdin FILE] [--stdout FILE] [--before TEXT]
                      [--ignore-sigint] [--stty SETTINGS...]

DIR gets `before` and `after` (stty -g), `pid` (the program's process) and `status` (the exit
code, or minus the signal that ended the program, and a line end). TEXT, with Python's
backslash escapes, is printed after the filler lines, right before the program. With
--ignore-sigint the program starts with SIGINT ignored, as after `trap '' INT` in a shell. After
the program the line "back in the shell" is printed."""
import codecs
import argparse
import os
import resource
import signal
import subprocess
import sys

FILLER_LINES = 40


def stty(*arguments):
    return subprocess.run(["stty", *arguments], capture_output=True, text=True).stdout


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("dir")
    parser.add_argument("product")
    parser.add_argument("--stdin")
    parser.add_argument("--stdout")
    parser.add_argument("--before", default="")
    parser.add_argument("--ignore-sigint", action="store_true")
    parser.add_argument("--stty", nargs="*", default=[])
    args = parser.parse_args()

    # The keys that signal the foreground group are meant for the program alone.
    for s in (signal.SIGINT, signal.SIGQUIT, signal.SIGTSTP):
        signal.signal(s, signal.SIG_IGN)
    for i in range(FILLER_LINES):
        print(f"old line {i} of what the terminal showed before")
    print(codecs.decode(args.before, "unicode_escape"), end="")
    sys.stdout.flush()
    if args.stty:
        stty(*args.stty)
    with open(os.path.join(args.dir, "before"), "w") as f:
        f.write(stty("-g"))

    def defaults():
        for s in (signal.SIGINT, signal.SIGQUIT, signal.SIGTSTP):
            signal.signal(s, signal.SIG_DFL)
        if args.ignore_sigint:
            signal.signal(signal.SIGINT, signal.SIG_IGN)
        # Signals such as SIGQUIT dump core by default: none is wanted from a test.
        resource.setrlimit(resource.RLIMIT_CORE, (0, resource.getrlimit(resource.RLIMIT_CORE)[1]))

    stdin = open(args.stdin, "rb") if args.stdin else None
    stdout = open(args.stdout, "wb") if args.stdout else None
    program = subprocess.Popen([args.product], stdin=stdin, stdout=stdout, preexec_fn=defaults)
    with open(os.path.join(args.dir, "pid"), "w") as f:
        f.write(str(program.pid))
    code = program.wait()

    with open(os.path.join(args.dir, "after"), "w") as f:
        f.write(stty("-g"))
    print("back in the shell")
    sys.stdout.flush()
    with open(os.path.join(args.dir, "status"), "w") as f:
        f.write(f"{code}\n")
    signal.pause()


if __name__ == "__main__":
    main()
