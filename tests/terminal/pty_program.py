"""The program on a pseudo-terminal whose terminal side the test plays: it reads every byte the
program sends, answers the program's questions or not, types keys and reads the terminal's modes
before and after. Every wait is bounded and polls for what it expects."""
import fcntl
import os
import resource
import select
import signal
import struct
import subprocess
import re
import sys
import termios

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from waiting import wait_for, wait_reading, wait_writing  # noqa: E402

# A read of the terminal waits at most this long, so that a check sees the output in pieces.
READ_SLICE_SECONDS = 0.5
ESC = b"\x1b"
CONTROL_SEQUENCE = re.compile(r"\x1b\[([0-9;?<>=]*)[ -/]*([@-~])|\x1b([78])|\x1b.?")


class Screen:
    """The screen of a terminal that knows what the program uses: cursor addressing, erasing a
    row, saving and restoring the cursor; colours and everything else are passed over."""

    def __init__(self, rows, columns):
        self.rows, self.columns = rows, columns
        self.cells = [[" "] * columns for _ in range(rows)]
        self.x = self.y = 0
        self.saved = (0, 0)

    def feed(self, text):
        position = 0
        while position < len(text):
            match = CONTROL_SEQUENCE.match(text, position)
            if match:
                self.control(*match.groups())
                position = match.end()
                continue
            self.character(text[position])
            position += 1

    def control(self, parameters, final, save):
        if save:
            if save == "7":
                self.saved = (self.x, self.y)
            else:
                self.x, self.y = self.saved
        elif final == "H" and parameters is not None and not parameters.startswith(("?", ">")):
            row, _, column = parameters.partition(";")
            self.y = min(max(int(row or 1), 1), self.rows) - 1
            self.x = min(max(int(column or 1), 1), self.columns) - 1
        elif final == "K" and parameters == "2":
            self.cells[self.y] = [" "] * self.columns

    def character(self, c):
        if c == "\r":
            self.x = 0
        elif c == "\n":
            self.y = min(self.y + 1, self.rows - 1)
        elif c == "\b":
            self.x = max(self.x - 1, 0)
        elif c >= " ":
            if self.x == self.columns:
                self.x, self.y = 0, min(self.y + 1, self.rows - 1)
            self.cells[self.y][self.x] = c
            self.x += 1

    def lines(self):
        return ["".join(row).rstrip() for row in self.cells]


class PtyProgram:
    def __init__(self, argv, env=None, rows=25, columns=80, stdin=None, stdout=None,
                 ignore=()):
        """Runs argv as the leader of a session of its own, on a new pseudo-terminal as its
        controlling terminal: standard input and output are the terminal unless given (open
        files), and the signals in ignore are ignored from the start."""
        self.rows, self.columns = rows or 25, columns or 80
        self.master, self.slave = os.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        self.before = termios.tcgetattr(self.slave)
        self.output = b""
        terminal = 1 if stdout is None else 0  # a descriptor on the terminal

        def child():
            fcntl.ioctl(terminal, termios.TIOCSCTTY, 0)
            for s in ignore:
                signal.signal(s, signal.SIG_IGN)
            # Signals such as SIGQUIT dump core by default: none is wanted from a test.
            core_limit = resource.getrlimit(resource.RLIMIT_CORE)[1]
            resource.setrlimit(resource.RLIMIT_CORE, (0, core_limit))

        environment = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8",
                       "TERM": "xterm", "PYTHONCOERCECLOCALE": "0"}
        environment.update(env or {})
        self.process = subprocess.Popen(
            argv, stdin=stdin if stdin is not None else self.slave,
            stdout=stdout if stdout is not None else self.slave, stderr=self.slave,
            start_new_session=True, preexec_fn=child, env=environment)

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        for fd in (self.master, self.slave):
            if fd is not None:
                os.close(fd)
        self.master = self.slave = None

    def hang_up(self):
        """The terminal goes away: its side is closed."""
        os.close(self.master)
        self.master = None

    def send(self, data):
        os.write(self.master, data)

    def read_until(self, test, what):
        """Reads what the program sends until test(all output so far) holds."""
        wait_for(lambda: test(self.output), what, self.sent, between=self.read_some)

    def read_some(self, seconds):
        """Reads what the program sends within seconds (at most a slice of them), if anything."""
        if select.select([self.master], [], [], min(seconds, READ_SLICE_SECONDS))[0]:
            try:
                self.output += os.read(self.master, 4096)
            except OSError:  # the last program side closed
                pass

    def sent(self):
        return f"the program sent {self.output!r}"

    def read_until_contains(self, data):
        self.read_until(lambda out: data in out, repr(data))

    def status(self):
        """How the program ended: its exit code, or minus the signal that ended it."""
        wait_for(lambda: self.process.poll() is not None, "the program to end", self.sent)
        return self.process.returncode

    def drain(self):
        """Reads what the program has sent and is still unread, without waiting for more."""
        while self.master is not None and select.select([self.master], [], [], 0)[0]:
            try:
                data = os.read(self.master, 4096)
            except OSError:
                return
            if not data:
                return
            self.output += data

    def lines(self):
        """The screen the program's bytes so far give, each row without its trailing blanks."""
        screen = Screen(self.rows, self.columns)
        screen.feed(self.output.decode("utf-8", "replace"))
        return screen.lines()

    def wait_screen(self, expected):
        """Reads until the screen's first rows are expected and all the others blank."""
        def matches(_):
            lines = self.lines()
            return lines[:len(expected)] == expected and not any(lines[len(expected):])
        self.read_until(matches, f"the screen {expected!r}")

    def wait_line(self, number, text):
        """Reads until 1-based row number shows text (trailing blanks aside)."""
        self.read_until(lambda _: self.lines()[number - 1] == text, f"row {number} to be {text!r}")

    def wait_reading(self, fd):
        """Waits until the program is blocked in a read of its descriptor fd."""
        wait_reading(self.process.pid, fd)

    def wait_writing(self, fd):
        """Waits until the program is blocked in a write to its descriptor fd."""
        wait_writing(self.process.pid, fd)

    def wait_holding_off(self, held):
        """Waits until the program holds off signal held (blocks it), or has ended."""
        def blocked():
            try:
                with open(f"/proc/{self.process.pid}/status") as f:
                    return next(int(line.split()[1], 16) for line in f
                                if line.startswith("SigBlk:"))
            except (FileNotFoundError, StopIteration):  # ended meanwhile
                return 0

        wait_for(lambda: self.process.poll() is not None or blocked() & (1 << (held - 1)),
                 f"signal {held} to be held off", lambda: f"the mask {blocked():x}")

    def unread(self):
        """The bytes the terminal sent that the program left unread, taken from the terminal's
        queue in a raw mode of the test's own."""
        modes = self.modes()
        raw = termios.tcgetattr(self.slave)
        raw[3] &= ~(termios.ICANON | termios.ECHO)
        raw[6][termios.VMIN], raw[6][termios.VTIME] = 0, 0
        termios.tcsetattr(self.slave, termios.TCSANOW, raw)
        data = b""
        while select.select([self.slave], [], [], 0)[0]:
            chunk = os.read(self.slave, 4096)
            if not chunk:
                break
            data += chunk
        termios.tcsetattr(self.slave, termios.TCSANOW, modes)
        return data

    def modes(self):
        return termios.tcgetattr(self.slave)

    def raw(self):
        return not self.modes()[3] & termios.ICANON
