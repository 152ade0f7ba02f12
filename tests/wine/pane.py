"""A program in a tmux pane of fixed size, driven with send-keys and read with capture-pane."""
import os
import shlex
import subprocess
import tempfile
import time

POLL_S = 0.02
STILL_POLLS = 5


class Timeout(Exception):
    pass


class Pane:
    """Runs command as the command of a fresh pane; the exit code is kept after it ends."""

    def __init__(self, command, width, height, env=None):
        self.scratch = tempfile.TemporaryDirectory()
        self.socket = os.path.join(self.scratch.name, 'tmux')
        self.exit_file = os.path.join(self.scratch.name, 'exit')
        # The shell survives Ctrl+C to record the exit code, and the pane stays open after it.
        script = 'trap : INT; %s; echo $? > %s; exec sleep 1000000' % (
            ' '.join(shlex.quote(c) for c in command), shlex.quote(self.exit_file))
        env_args = []
        for k, v in (env or {}).items():
            env_args += ['-e', '%s=%s' % (k, v)]
        self.tmux('-f', '/dev/null', 'new-session', '-d', '-x', str(width), '-y', str(height),
                  *env_args, 'sh', '-c', script)

    def tmux(self, *args):
        return subprocess.run(['tmux', '-S', self.socket, *args], check=True,
                              capture_output=True).stdout

    def close(self):
        subprocess.run(['tmux', '-S', self.socket, 'kill-server'], capture_output=True)
        self.scratch.cleanup()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def screen(self):
        """The pane's rows as text, every row to its full width."""
        return self.tmux('capture-pane', '-p', '-N').decode().split('\n')[:-1]

    def cursor(self):
        x, y = self.tmux('display-message', '-p', '#{cursor_x} #{cursor_y}').split()
        return int(x), int(y)

    def send(self, *keys):
        """Sends tmux key names, one send-keys each. An Esc that another key follows at once is
        Alt with that key, under Wine and on Linux alike: a scenario waits for what the Esc
        shows before it sends the next key."""
        for key in keys:
            self.tmux('send-keys', key)

    def send_text(self, text):
        self.tmux('send-keys', '-l', text)

    def wait(self, predicate, what, timeout_s):
        """Waits until predicate(self) holds, at most timeout_s seconds."""
        deadline = time.monotonic() + timeout_s
        while not predicate(self):
            if time.monotonic() > deadline:
                raise Timeout('waited %.0f s for %s; the screen:\n%s' %
                              (timeout_s, what, '\n'.join(self.screen())))
            time.sleep(POLL_S)

    def text(self):
        """The screen as one text: rows without trailing blanks, joined by line feeds."""
        return '\n'.join(row.rstrip(' ') for row in self.screen())

    def wait_text(self, text, timeout_s):
        """Waits until text, which may span rows, shows on the screen."""
        self.wait(lambda p: text in p.text(), repr(text), timeout_s)

    def wait_gone(self, text, timeout_s):
        """Waits until text no longer shows on the screen."""
        self.wait(lambda p: text not in p.text(), 'no %r' % text, timeout_s)

    def wait_still(self, timeout_s):
        """Waits until the screen and cursor have stayed the same for STILL_POLLS polls."""
        seen = []

        def still(p):
            seen.append((p.screen(), p.cursor()))
            return len(seen) > STILL_POLLS and all(s == seen[-1] for s in seen[-STILL_POLLS:])

        self.wait(still, 'the screen to settle', timeout_s)

    def exit_code(self):
        try:
            with open(self.exit_file) as f:
                text = f.read()
        except FileNotFoundError:
            return None
        return int(text) if text.endswith('\n') else None

    def wait_exit(self, timeout_s):
        self.wait(lambda p: p.exit_code() is not None, 'the program to end', timeout_s)
        return self.exit_code()
