"""A tmux pane of fixed size on a tmux server of its own, driven with send-keys and read with
capture-pane. Every wait is bounded and polls for what it expects; none sleeps a fixed time."""
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
# Long enough for a loaded machine; a wait ends as soon as the screen shows what it waits for.
WAIT_SECONDS = 30
POLL_SECONDS = 0.02

# The dialogue's texts as code page 1251 shows their bytes.
PROMPT1 = "\u201a\u045e\u0490\u00a4\u0401\u0432\u0490 1-\u0490 \u0437\u0401\u0431\u00ab\u00ae"
PROMPT2 = "\u201a\u045e\u0490\u00a4\u0401\u0432\u0490 2-\u0490 \u0437\u0401\u0431\u00ab\u00ae"
RESULT = "\u0452\u0490\u00a7\u0433\u00ab\u043c\u0432\u00a0\u0432 "
BACK = "back in the shell"


class Pane:
    count = 0

    def __init__(self, command, width=80, height=25, env=None, directory=None):
        Pane.count += 1
        self.server = f"product-test-{os.getpid()}-{Pane.count}"
        self.dir = directory or tempfile.mkdtemp(prefix="product-terminal-")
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

    def keys(self, *keys):
        self.tmux("send-keys", *keys)

    def text(self, text):
        self.tmux("send-keys", "-l", text)

    def bytes(self, data):
        self.tmux("send-keys", "-H", *(f"{b:02x}" for b in data))

    def lines(self):
        return [line.rstrip() for line in self.tmux("capture-pane", "-p").split("\n")][:-1]

    def cursor(self):
        x, y = self.tmux("display-message", "-p", "#{cursor_x} #{cursor_y}").split()
        return int(x), int(y)

    def wait(self, test, what):
        deadline = time.monotonic() + WAIT_SECONDS
        while not test():
            if time.monotonic() > deadline:
                screen = "\n".join(f"{i + 1:2}|{line}" for i, line in enumerate(self.lines()))
                raise AssertionError(f"waited {WAIT_SECONDS} s for {what}; the screen:\n{screen}")
            time.sleep(POLL_SECONDS)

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

    def file(self, name):
        try:
            with open(os.path.join(self.dir, name)) as f:
                return f.read()
        except FileNotFoundError:
            return None

    def status(self):
        """How the program ended: its exit code, or minus the signal that ended it."""
        self.wait(lambda: self.file("status") not in (None, ""), "the program to end")
        return int(self.file("status"))


def product_pane(product, *options, width=80, height=25, env=None, charset=None):
    """A pane that runs the program through run_product.py, which records how it ended; with a
    charset (a Python codec), on a terminal in that character set (charset_bridge.py)."""
    directory = tempfile.mkdtemp(prefix="product-terminal-")
    words = [sys.executable, os.path.join(HERE, "run_product.py"), directory, product, *options]
    if charset:
        words = [sys.executable, os.path.join(HERE, "charset_bridge.py"), charset, *words]
    return Pane(" ".join(shlex.quote(w) for w in words), width, height, env, directory)
