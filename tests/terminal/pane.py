"""A program in a tmux pane of fixed size on a tmux server of its own, driven with send-keys and
read with capture-pane, for the terminal tests and the Wine tests alike. Every wait is bounded
and polls for what it expects; none sleeps a fixed time."""
import itertools
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from waiting import WAIT_SECONDS, wait_for  # noqa: E402

STILL_POLLS = 5
BACK = "back in the shell"


class Pane:
    """Runs command, a shell command line or a list of words, as the command of a fresh pane;
    directory, removed at the end, holds what the pane's programs leave for the test."""

    numbers = itertools.count(1)  # next() on it is atomic: panes may start in several threads

    def __init__(self, command, width=80, height=25, env=None, directory=None):
        self.server = f"product-test-{os.getpid()}-{next(Pane.numbers)}"
        self.dir = directory or tempfile.mkdtemp(prefix="product-terminal-")
        if not isinstance(command, str):
            command = " ".join(shlex.quote(word) for word in command)
        # Python would otherwise put a UTF-8 LC_CTYPE in the program's environment under "C".
        pane_env = {"LANG": "C.UTF-8", "LC_ALL": "", "PYTHONCOERCECLOCALE": "0"}
        pane_env.update(env or {})
        settings = [a for k, v in pane_env.items() for a in ("-e", f"{k}={v}")]
        self.tmux("-f", "/dev/null", "new-session", "-d", "-x", str(width), "-y", str(height),
                  *settings, command)

    def tmux(self, *arguments):
        environment = dict(os.environ, LANG="C.UTF-8", LC_ALL="")
        return subprocess.run(["tmux", "-L", self.server, *arguments], check=True,
                              capture_output=True, env=environment).stdout.decode()

    def close(self):
        subprocess.run(["tmux", "-L", self.server, "kill-server"], capture_output=True)
        shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()

    def keys(self, *keys):
        """tmux key names, in one send-keys."""
        self.tmux("send-keys", *keys)

    def text(self, text):
        self.tmux("send-keys", "-l", text)

    def bytes(self, data):
        self.tmux("send-keys", "-H", *(f"{b:02x}" for b in data))

    def screen(self):
        """The pane's rows, each to its full width."""
        return self.tmux("capture-pane", "-p", "-N").split("\n")[:-1]

    def lines(self):
        return [line.rstrip() for line in self.screen()]

    def shown(self):
        """The screen as one text: rows without their trailing blanks, joined by line feeds."""
        return "\n".join(row.rstrip(" ") for row in self.screen())

    def cursor(self):
        x, y = self.tmux("display-message", "-p", "#{cursor_x} #{cursor_y}").split()
        return int(x), int(y)

    def settled_cursor(self):
        """The cursor once the screen and the cursor have stayed the same for a few polls. Wine's
        console moves the terminal's cursor a moment after it paints the cells, where the Linux
        build does both in one write."""
        return self.wait_still()[1]

    def wait(self, test, what, seconds=WAIT_SECONDS):
        """Waits until test() holds, at most seconds; gives what it gave."""
        return wait_for(test, what, self.numbered_screen, seconds)

    def numbered_screen(self):
        return "the screen\n" + "\n".join(f"{i + 1:2}|{line}"
                                           for i, line in enumerate(self.lines()))

    def wait_line(self, number, text):
        """Waits until 1-based line number shows text (trailing blanks aside)."""
        self.wait(lambda: self.line(number) == text, f"line {number} to be {text!r}")

    def line(self, number):
        lines = self.lines()
        return lines[number - 1] if number <= len(lines) else None

    def wait_screen(self, expected):
        """Waits until the screen's first lines are expected and all the others blank."""
        def matches():
            lines = self.lines()
            return lines[:len(expected)] == expected and not any(lines[len(expected):])
        self.wait(matches, f"the screen {expected!r}")

    def wait_text(self, text, seconds=WAIT_SECONDS):
        """Waits until text, which may span rows, shows on the screen."""
        self.wait(lambda: text in self.shown(), repr(text), seconds)

    def wait_gone(self, text, seconds=WAIT_SECONDS):
        """Waits until text no longer shows on the screen."""
        self.wait(lambda: text not in self.shown(), f"no {text!r}", seconds)

    def wait_still(self, seconds=WAIT_SECONDS):
        """Waits until the screen and the cursor have stayed the same for STILL_POLLS polls;
        gives them."""
        seen = []

        def still():
            seen.append((self.screen(), self.cursor()))
            return len(seen) > STILL_POLLS and all(s == seen[-1] for s in seen[-STILL_POLLS:])

        self.wait(still, "the screen to settle", seconds)
        return seen[-1]

    def file(self, name):
        try:
            with open(os.path.join(self.dir, name)) as f:
                return f.read()
        except FileNotFoundError:
            return None

    def exit_code(self):
        """How the program ended, once it has: its exit code, or minus the signal that ended
        it; None before."""
        status = self.file("status")
        return int(status) if status and status.endswith("\n") else None

    def status(self, seconds=WAIT_SECONDS):
        """Waits until the program has ended and gives how, as exit_code does."""
        self.wait(lambda: self.exit_code() is not None, "the program to end", seconds)
        return self.exit_code()


def product_pane(product, *options, width=80, height=25, env=None, charset=None):
    """A pane that runs the program through run_product.py, which records how it ended; with a
    charset (a Python codec), on a terminal in that character set (charset_bridge.py)."""
    directory = tempfile.mkdtemp(prefix="product-terminal-")
    words = [sys.executable, os.path.join(HERE, "run_product.py"), directory, product, *options]
    if charset:
        words = [sys.executable, os.path.join(HERE, "charset_bridge.py"), charset, *words]
    return Pane(words, width, height, env, directory)


def recording_pane(words, width, height, env=None):
    """A pane whose shell runs words and records their exit status as run_product.py does. The
    shell survives Ctrl+C, which is meant for the program, and the pane stays open after it."""
    directory = tempfile.mkdtemp(prefix="product-terminal-")
    status = shlex.quote(os.path.join(directory, "status"))
    script = f"trap : INT; {' '.join(shlex.quote(w) for w in words)}; echo $? > {status}; " \
             "exec sleep 1000000"
    return Pane(["sh", "-c", script], width, height, env, directory)
