#!/usr/bin/env python3
"""What the manual page says of input and exit status, each claim checked by a run of the real
program with its standard handles redirected. (Its claims about a terminal's keys, signals and
hangups are checked in tests/terminal/.)

usage: manual_claims_test.py PRODUCT"""
import os
import socket
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from dialogue_texts import PROMPT1_READ, PROMPT2_READ, RESULT_READ  # noqa: E402
from waiting import wait_reading  # noqa: E402

PRODUCT = None
RUN_SECONDS = 30


def run(data, **redirections):
    """Exit status and standard output of a run with data as its standard input's bytes."""
    p = subprocess.run([PRODUCT], input=data, capture_output=True, timeout=RUN_SECONDS,
                       **redirections)
    return p.returncode, p.stdout


def lines(output):
    """The output as the manual's example reads it: the bytes taken as code page 866."""
    return output.decode("cp866").split("\r\n")


class Input(unittest.TestCase):
    # (the claim, standard input, exit status, the output's last line before its end)
    CASES = [
        ("both numbers and the closing line", b"2 3\n\n", 0, RESULT_READ + "6.0000"),
        ("a number missing after a line end counts as 0", b"2\n", 0, RESULT_READ + "0.0000"),
        ("the input ending right after the first number", b"2", 106, ""),
        ("a number not in the accepted form", b"abc\n", 106, ""),
        ("a number beyond the double range", b"1e400 2\n\n", 205, ""),
        ("a tab separates numbers", b"2\t3\n\n", 0, RESULT_READ + "6.0000"),
    ]

    def test_the_claims_about_input_that_is_not_a_terminal(self):
        for claim, data, status, last in self.CASES:
            with self.subTest(claim):
                code, output = run(data)
                self.assertEqual(code, status, output)
                shown = lines(output)
                self.assertEqual(shown[-1], "", "every line ends with CR LF")
                if status == 0:
                    self.assertEqual(shown[-2], last)
                else:
                    self.assertTrue(shown[-5].startswith(f"Runtime error {status} at $"), shown)

    def test_the_example_shows_the_dialogue_in_russian(self):
        code, output = run(b"2 3\n\n")
        self.assertEqual((code, lines(output)),
                         (0, [PROMPT1_READ, PROMPT2_READ, RESULT_READ + "6.0000", ""]))

    def test_a_read_that_fails_while_a_number_is_read_ends_with_106(self):
        directory = os.open("/", os.O_RDONLY)
        self.addCleanup(os.close, directory)
        code, output = run(None, stdin=directory)
        self.assertEqual(code, 106, output)

    def test_a_write_that_fails_ends_with_101(self):
        with open("/dev/full", "wb") as full:
            p = subprocess.run([PRODUCT], input=b"2 3\n\n", stdout=full, timeout=RUN_SECONDS)
        self.assertEqual(p.returncode, 101)

    def test_a_read_that_fails_at_the_closing_wait_gives_the_systems_error(self):
        # Standard input is a connection that its peer resets once the program waits for the
        # closing line: the read fails with a connection reset, an input/output error, 162.
        listener = socket.create_server(("127.0.0.1", 0))
        self.addCleanup(listener.close)
        with socket.create_connection(listener.getsockname()) as ours:
            theirs, _ = listener.accept()
            with tempfile.TemporaryFile() as out:
                program = subprocess.Popen([PRODUCT], stdin=theirs, stdout=out)
                theirs.close()
                ours.sendall(b"2 3\n")
                result = (RESULT_READ + "6.0000").encode("cp866")
                wait_reading(program.pid, 0, lambda: result in read_file(out), RUN_SECONDS)
                ours.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\0\0\0\0\0\0\0")
                ours.close()
                code = program.wait(timeout=RUN_SECONDS)
                output = read_file(out)
        self.assertEqual(code, 162, output)
        self.assertIn(RESULT_READ + "6.0000", output.decode("cp866"))


def read_file(f):
    f.seek(0)
    return f.read()


if __name__ == "__main__":
    PRODUCT = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0], *sys.argv[2:]], verbosity=2)
