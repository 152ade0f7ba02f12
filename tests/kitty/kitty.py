"""kitty on a virtual X display for the tests: started with a command, typed at with true key
presses and releases (xdotool), and its screen read back as text. Every wait is bounded and
polls the screen."""

import os
import select
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from waiting import WAIT_SECONDS, WaitFailed, wait_for  # noqa: E402

# Each look at the screen is a remote-control command of its own: look less often than a pane.
POLL_SECONDS = 0.05
COMMAND_SECONDS = 10


class Failure(Exception):
    pass


def tool(name, package):
    path = shutil.which(name)
    if not path:
        raise Failure(f"{name} not found: install the Debian package {package} (.ci/run does)")
    return path


def read(path):
    with open(path, errors="replace") as f:
        return f.read()


class Display:
    """Xvfb on a free display number."""

    def __init__(self, directory):
        xvfb = tool("Xvfb", "xvfb")
        log_path = os.path.join(directory, "xvfb.log")
        ready_read, ready_write = os.pipe()
        with open(log_path, "w") as log:
            self.server = subprocess.Popen(
                [xvfb, "-displayfd", str(ready_write), "-screen", "0", "1024x768x24",
                 "-nolisten", "tcp"], pass_fds=[ready_write], stdout=log, stderr=log)
        os.close(ready_write)
        answer = [b""]  # what Xvfb wrote; None once it closed the pipe

        def read_some(left):
            if select.select([ready_read], [], [], left)[0]:
                chunk = os.read(ready_read, 16)
                answer[0] = answer[0] + chunk if chunk else None

        try:
            wait_for(lambda: answer[0] is None or answer[0].endswith(b"\n"),
                     "Xvfb's display number", lambda: repr(answer[0]), between=read_some)
        except WaitFailed:
            self.close()
            raise
        finally:
            os.close(ready_read)
        answer = answer[0] or b""
        if not answer.strip().isdigit():
            self.close()
            raise Failure("no X display server came up (Xvfb): " + read(log_path))
        self.name = ":" + answer.strip().decode()

    def close(self):
        self.server.kill()
        self.server.wait()


class Kitty:
    """kitty running command in directory, on display, controlled through its socket."""

    CLASS = "product-keys-test"

    def __init__(self, directory, display, command, env=None):
        self.kitty = tool("kitty", "kitty")
        self.xdotool = tool("xdotool", "xdotool")
        self.socket = "unix:" + os.path.join(directory, "kitty.socket")
        self.env = dict(os.environ, DISPLAY=display.name, LIBGL_ALWAYS_SOFTWARE="1",
                        LANG="C.UTF-8", XDG_CONFIG_HOME=directory, XDG_CACHE_HOME=directory,
                        XDG_RUNTIME_DIR=directory, **(env or {}))
        self.env.pop("WAYLAND_DISPLAY", None)
        self.log_path = os.path.join(directory, "kitty.log")
        options = ["allow_remote_control=yes", "linux_display_server=x11",
                   "shell_integration=disabled", "remember_window_size=no",
                   "initial_window_width=80c", "initial_window_height=24c",
                   "enable_audio_bell=no"]
        with open(self.log_path, "w") as log:
            self.process = subprocess.Popen(
                [self.kitty, "--config", "NONE", "--class", self.CLASS, "--listen-on", self.socket]
                + [arg for option in options for arg in ("-o", option)] + command,
                cwd=directory, env=self.env, stdout=log, stderr=log)
        self.focus()

    def run(self, *args):
        return subprocess.run(args, env=self.env, capture_output=True, text=True,
                              timeout=COMMAND_SECONDS)

    def screen(self, extent="screen"):
        """The text of the screen, or with extent "all" of the history and the screen; a row
        that a long line wrapped on is joined to the next."""
        done = self.run(self.kitty, "@", "--to", self.socket, "get-text", "--extent", extent)
        return done.stdout if done.returncode == 0 else ""

    def lines(self):
        """The screen's lines without their trailing blanks, and without the blank lines below."""
        lines = [line.rstrip() for line in self.screen().splitlines()]
        while lines and not lines[-1]:
            lines.pop()
        return lines

    def wait(self, check, what):
        """Waits until check() gives a true value and gives it; fails at once if kitty ends."""
        def checked():
            ended = self.process.poll() is not None  # before the check, which it may satisfy
            result = check()
            if not result and ended:
                raise WaitFailed(f"kitty ended while waiting for {what}:\n" + read(self.log_path))
            return result

        return wait_for(checked, what, lambda: "the screen\n" + self.screen(),
                        between=lambda left: time.sleep(min(POLL_SECONDS, left)))

    def wait_lines(self, expected, what):
        """Waits until the screen shows exactly the lines expected."""
        self.wait(lambda: self.lines() == expected, what)

    def focus(self):
        def window():
            found = self.run(self.xdotool, "search", "--class", self.CLASS)
            return found.stdout.split()[0] if found.returncode == 0 and found.stdout else None
        self.run(self.xdotool, "windowfocus", "--sync", self.wait(window, "kitty's window"))

    def keys(self, *args):
        done = self.run(self.xdotool, *args)
        if done.returncode != 0:
            raise Failure("xdotool " + " ".join(args) + " failed: " + done.stderr)

    def type(self, text):
        self.keys("type", text)

    def alt_keypad(self, digits):
        """Holds Alt while typing digits on the keypad."""
        self.keys("keydown", "alt", *[a for d in digits for a in ("key", "KP_" + d)],
                  "keyup", "alt")

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(COMMAND_SECONDS)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
