#!/usr/bin/env python3
"""The program in a real kitty on a virtual X display, typed at with true key presses.

Usage: alt_keypad.py PROGRAM

kitty reports key presses and releases to a program that asks for them, so the console's
Alt+keypad numbers work there: Alt+keypad 5 0 types "2", 3 is typed plainly, and the product
6.0000 shows; then Alt+keypad 1 2 8 types byte 128, echoed as the character of the ANSI code
page. Every wait is bounded and polls the screen that kitty reads back as text.
"""

import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

WAIT_SECONDS = 30
POLL_SECONDS = 0.05
COMMAND_SECONDS = 10

# What the screen shows, line by line: the prompts' CP866 bytes through the ANSI code page
# 1251, the echo of the typed numbers, the product line (its CP866 blank 0xA0 is a no-break
# space in 1251) and the echo of byte 128.
PROMPT_1 = "‚ўҐ¤ЁвҐ 1-Ґ зЁб«®"
PROMPT_2 = "‚ўҐ¤ЁвҐ 2-Ґ зЁб«®"
RESULT = "ђҐ§г«мв\u00a0в 6.0000"
BYTE_128 = "Ђ"


class Failure(Exception):
    pass


def tool(name, package):
    path = shutil.which(name)
    if not path:
        raise Failure(f"{name} not found: install the Debian package {package} (.ci/run does)")
    return path


def start_display(tmp):
    """Starts Xvfb on a free display and gives the process and its name once it is up."""
    xvfb = tool("Xvfb", "xvfb")
    ready_read, ready_write = os.pipe()
    log = open(os.path.join(tmp, "xvfb.log"), "w")
    server = subprocess.Popen(
        [xvfb, "-displayfd", str(ready_write), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
        pass_fds=[ready_write], stdout=log, stderr=log)
    os.close(ready_write)
    answer = b""
    deadline = time.monotonic() + WAIT_SECONDS
    while not answer.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([ready_read], [], [], left)[0]:
            break
        chunk = os.read(ready_read, 16)
        if not chunk:
            break
        answer += chunk
    os.close(ready_read)
    if not answer.strip().isdigit():
        server.kill()
        raise Failure("no X display server came up (Xvfb): " + read(os.path.join(tmp, "xvfb.log")))
    return server, ":" + answer.strip().decode()


def read(path):
    with open(path, errors="replace") as f:
        return f.read()


class Kitty:
    """kitty running the program, controlled through its remote-control socket."""

    CLASS = "product-keys-test"

    def __init__(self, tmp, display, program):
        self.kitty = tool("kitty", "kitty")
        self.xdotool = tool("xdotool", "xdotool")
        self.socket = "unix:" + os.path.join(tmp, "kitty.socket")
        self.status = os.path.join(tmp, "status")
        self.env = dict(os.environ, DISPLAY=display, LIBGL_ALWAYS_SOFTWARE="1", LANG="C.UTF-8",
                        XDG_CONFIG_HOME=tmp, XDG_CACHE_HOME=tmp, XDG_RUNTIME_DIR=tmp)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.log_path = os.path.join(tmp, "kitty.log")
        options = ["allow_remote_control=yes", "linux_display_server=x11",
                   "remember_window_size=no", "initial_window_width=80c",
                   "initial_window_height=24c", "enable_audio_bell=no"]
        run = 'cd "$2" && "$1"; echo $? > "$3"'
        with open(self.log_path, "w") as log:
            self.process = subprocess.Popen(
                [self.kitty, "--config", "NONE", "--class", self.CLASS, "--listen-on", self.socket]
                + [arg for option in options for arg in ("-o", option)]
                + ["sh", "-c", run, "sh", os.path.abspath(program), tmp, self.status],
                env=self.env, stdout=log, stderr=log)

    def command(self, *args):
        return subprocess.run(args, env=self.env, capture_output=True, text=True,
                              timeout=COMMAND_SECONDS)

    def screen(self):
        done = self.command(self.kitty, "@", "--to", self.socket, "get-text")
        return done.stdout if done.returncode == 0 else ""

    def wait(self, what, check):
        """Polls until check() gives a true value and gives it; fails with what after the bound."""
        deadline = time.monotonic() + WAIT_SECONDS
        while True:
            result = check()
            if result:
                return result
            if self.process.poll() is not None and not os.path.exists(self.status):
                raise Failure(f"kitty ended while waiting for {what}:\n" + read(self.log_path))
            if time.monotonic() > deadline:
                raise Failure(f"no {what} within {WAIT_SECONDS} s; the screen:\n{self.screen()}")
            time.sleep(POLL_SECONDS)

    def focus(self):
        def window():
            found = self.command(self.xdotool, "search", "--class", self.CLASS)
            return found.stdout.split()[0] if found.returncode == 0 and found.stdout else None
        window_id = self.wait("kitty window", window)
        self.command(self.xdotool, "windowfocus", "--sync", window_id)

    def keys(self, *args):
        done = self.command(self.xdotool, *args)
        if done.returncode != 0:
            raise Failure("xdotool " + " ".join(args) + " failed: " + done.stderr)

    def lines(self):
        return [line.rstrip() for line in self.screen().splitlines()]

    def wait_for_lines(self, what, expected):
        self.wait(what, lambda: self.lines()[:len(expected)] == expected)

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(COMMAND_SECONDS)
            except subprocess.TimeoutExpired:
                self.process.kill()


def alt_keypad(*digits):
    return ["keydown", "alt"] + [a for d in digits for a in ("key", "KP_" + d)] + ["keyup", "alt"]


def scenario(kitty):
    kitty.focus()
    kitty.wait_for_lines("first prompt", [PROMPT_1])
    kitty.keys(*alt_keypad("5", "0"), "key", "Return", "key", "3", "key", "Return")
    kitty.wait_for_lines("product", [PROMPT_1, "2", PROMPT_2, "3", RESULT])
    kitty.keys(*alt_keypad("1", "2", "8"))
    kitty.wait_for_lines("echo of byte 128", [PROMPT_1, "2", PROMPT_2, "3", RESULT, BYTE_128])
    kitty.keys("key", "Return")
    status = kitty.wait("program's end", lambda: os.path.exists(kitty.status) and read(kitty.status))
    if status.strip() != "0":
        raise Failure("the program ended with exit code " + status.strip())


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with tempfile.TemporaryDirectory(prefix="kitty-keys-") as tmp:
        server = kitty = None
        try:
            server, display = start_display(tmp)
            kitty = Kitty(tmp, display, sys.argv[1])
            scenario(kitty)
        except (Failure, subprocess.TimeoutExpired) as failure:
            print("FAIL:", failure, file=sys.stderr)
            sys.exit(1)
        finally:
            if kitty:
                kitty.close()
            if server:
                server.kill()
                server.wait()
    print("Alt+keypad numbers in kitty: passed")


if __name__ == "__main__":
    main()
