#!/usr/bin/env python3
"""The product program in a real kitty on a virtual X display, typed at with true key presses
and releases: Alt+keypad numbers work, and the shell around the program gets classic keys
whenever the program gives the terminal back.

usage: kitty_test.py PRODUCT [unittest arguments, such as a class name]"""

import os
import shutil
import signal
import sys
import tempfile
import unittest

from kitty import Display, Kitty, read

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from dialogue_texts import PROMPT1, PROMPT2, RESULT  # noqa: E402

PRODUCT = None
BYTE_128 = "Ђ"  # as code page 1251 shows it
SHELL_PROMPT = "$"
LONG_LINE = 330  # characters: four rows and a part of 80 columns


class KittyTest(unittest.TestCase):
    def start(self, command, env=None):
        directory = tempfile.mkdtemp(prefix="product-kitty-")
        self.addCleanup(shutil.rmtree, directory, ignore_errors=True)
        display = Display(directory)
        self.addCleanup(display.close)
        kitty = Kitty(directory, display, command, env)
        self.addCleanup(kitty.close)
        return kitty, directory


class AltKeypad(KittyTest):
    def test_alt_keypad_numbers_type_their_bytes(self):
        kitty, directory = self.start(["sh", "-c", '"$1"; echo $? > status', "sh", PRODUCT])
        kitty.wait_lines([PROMPT1], "the first prompt")
        kitty.alt_keypad("50")  # "2"
        kitty.keys("key", "Return", "key", "3", "key", "Return")
        kitty.wait_lines([PROMPT1, "2", PROMPT2, "3", RESULT + "6.0000"], "the product")
        kitty.alt_keypad("128")
        kitty.wait_lines([PROMPT1, "2", PROMPT2, "3", RESULT + "6.0000", BYTE_128],
                         "the echo of byte 128")
        kitty.keys("key", "Return")
        status = os.path.join(directory, "status")
        kitty.wait(lambda: os.path.exists(status) and read(status).strip(), "the program's end")
        self.assertEqual(read(status).strip(), "0")


class EarlierScreen(KittyTest):
    def test_rows_copy_as_rows_and_the_earlier_screen_goes_into_the_history(self):
        # A long line that kitty wrapped leaves marks on its rows that erasing them keeps.
        long_line = "A" * LONG_LINE
        kitty, directory = self.start(
            ["sh", "-c", f'printf {long_line}; "$1"; echo $? > status', "sh", PRODUCT])
        kitty.wait_lines([PROMPT1], "the first prompt")
        self.assertIn(long_line, kitty.screen("all").splitlines(), "the history keeps it whole")
        kitty.type("2 3")
        kitty.keys("key", "Return")
        kitty.wait_lines([PROMPT1, "2 3", PROMPT2, RESULT + "6.0000"], "the product, a row a line")
        kitty.keys("key", "Return")
        status = os.path.join(directory, "status")
        kitty.wait(lambda: os.path.exists(status) and read(status).strip(), "the program's end")
        self.assertEqual(read(status).strip(), "0")


class Shell(KittyTest):
    """The program started from an interactive shell in kitty."""

    def start_from_shell(self):
        """Gives kitty and the program's process id once the program shows its first prompt."""
        kitty, directory = self.start(["bash", "--norc", "--noprofile", "-i"],
                                      {"PS1": SHELL_PROMPT + " ", "PRODUCT": PRODUCT})
        kitty.wait_lines([SHELL_PROMPT], "the shell's prompt")
        kitty.type("sh -c 'echo $$ > pid; exec \"$PRODUCT\"'")
        kitty.keys("key", "Return")
        kitty.wait_lines([PROMPT1], "the first prompt")
        return kitty, int(read(os.path.join(directory, "pid")))

    def ends_with_status(self, kitty, status):
        """The shell's next command line shows no stray key, and the program's status."""
        kitty.wait(lambda: kitty.lines()[-1:] == [SHELL_PROMPT], "the shell's prompt")
        kitty.type("echo status $?")
        kitty.keys("key", "Return")
        expected = [f"{SHELL_PROMPT} echo status $?", f"status {status}", SHELL_PROMPT]
        kitty.wait(lambda: kitty.lines()[-3:] == expected, "the status")

    def test_suspended_the_shell_gets_classic_keys_and_after_fg_alt_keypad_works(self):
        kitty, _ = self.start_from_shell()
        kitty.keys("key", "ctrl+z")
        kitty.wait(lambda: any("Stopped" in line for line in kitty.lines()), "the job to stop")
        kitty.type("echo classic")
        kitty.keys("key", "Return")
        kitty.wait(lambda: "classic" in kitty.lines(), "the shell's echo")
        kitty.type("fg")
        kitty.keys("key", "Return")
        kitty.wait_lines([PROMPT1], "the program repainted")
        kitty.alt_keypad("50")
        kitty.keys("key", "space", "key", "3", "key", "Return")
        kitty.wait_lines([PROMPT1, "2 3", PROMPT2, RESULT + "6.0000"], "the product")
        kitty.keys("key", "Return")
        self.ends_with_status(kitty, 0)

    def test_ctrl_c_ends_the_program_by_its_signal(self):
        kitty, _ = self.start_from_shell()
        kitty.keys("key", "ctrl+c")
        self.ends_with_status(kitty, 130)

    def test_a_signal_from_elsewhere_gives_the_shell_classic_keys(self):
        # Any signal whose default action ends the process, not only those of a terminal.
        for sent in (signal.SIGTERM, signal.SIGUSR1, signal.SIGRTMIN):
            with self.subTest(signal=sent):
                kitty, pid = self.start_from_shell()
                os.kill(pid, sent)
                self.ends_with_status(kitty, 128 + sent)


if __name__ == "__main__":
    PRODUCT = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0], *sys.argv[2:]], verbosity=2)
