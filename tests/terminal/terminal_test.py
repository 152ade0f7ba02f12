#!/usr/bin/env python3
"""The product program in a real terminal (a tmux pane), as a person uses it: the screen it
shows, the keys it takes, how it ends and the terminal it leaves behind.

usage: terminal_test.py PRODUCT [unittest arguments, such as a class name]"""
import os
import re
import shlex
import shutil
import signal
import sys
import termios
import unittest

from pane import BACK, Pane, product_pane
from run_product import FILLER_LINES

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from dialogue_texts import PROMPT1, PROMPT2, RESULT, RESULT_BYTES  # noqa: E402
from scratch import held_fifo, scratch_dir  # noqa: E402

PRODUCT = None
ESC = b"\x1b"
SGR = re.compile(r"\x1b\[([0-9;:]*)m")


def sgr_parameters(line):
    """The SGR parameters that a captured line with its attributes sets."""
    return {p or "0" for match in SGR.finditer(line) for p in match.group(1).split(";")}


class ProductTest(unittest.TestCase):
    def start(self, *options, **pane_settings):
        pane = product_pane(PRODUCT, *options, **pane_settings)
        self.addCleanup(pane.close)
        return pane

    def ends_normally(self, pane):
        self.assertEqual(pane.status(), 0)
        self.assertEqual(pane.file("after"), pane.file("before"), "terminal modes restored")

    def product_of(self, first_keys, second_keys, expected):
        """Types the first factor's keys (bytes) and Enter, then the second's; checks the result."""
        pane = self.start()
        pane.wait_line(1, PROMPT1)
        pane.bytes(first_keys + b"\r")
        pane.wait_line(3, PROMPT2)
        pane.bytes(second_keys + b"\r")
        pane.wait_line(5, RESULT + expected)
        pane.keys("Enter")
        self.ends_normally(pane)
        return pane


class Dialogue(ProductTest):
    def test_two_numbers_on_one_line_and_the_shell_after_the_cursor(self):
        pane = self.start()
        pane.wait_screen([PROMPT1])
        self.assertEqual(pane.settled_cursor(), (0, 1), "the read waits at the start of line 2")
        pane.keys("2", "Space", "3", "Enter")
        pane.wait_screen([PROMPT1, "2 3", PROMPT2, RESULT + "6.0000"])
        self.assertEqual(pane.settled_cursor(), (0, 4))
        pane.keys("Enter")
        self.ends_normally(pane)
        pane.wait_screen([PROMPT1, "2 3", PROMPT2, RESULT + "6.0000", "", BACK])

    def test_tab_is_typed_as_a_character_and_separates_the_numbers(self):
        pane = self.start()
        pane.wait_line(1, PROMPT1)
        pane.keys("2", "Tab", "3", "Enter")
        pane.wait_screen([PROMPT1, "2\u25cb3", PROMPT2, RESULT + "6.0000"])
        pane.keys("Enter")
        self.ends_normally(pane)

    def test_left_then_typing_overwrites(self):
        pane = self.start()
        pane.wait_line(1, PROMPT1)
        pane.keys("1", "2", "Left", "3", "Enter")
        pane.wait_line(3, PROMPT2)
        pane.keys("2", "Enter")
        pane.wait_screen([PROMPT1, "13", PROMPT2, "2", RESULT + "26.0000"])
        pane.keys("Enter")
        self.ends_normally(pane)

    def test_pasted_text_arrives_as_its_keys(self):
        pane = self.start()
        pane.wait_line(1, PROMPT1)
        pane.text("1.5 -4\r\r")
        self.ends_normally(pane)
        pane.wait_screen([PROMPT1, "1.5 -4", PROMPT2, RESULT + "-6.0000", "", BACK])

    def test_typed_characters_in_the_input_code_page(self):
        # U+0440 is byte 0xE0 in code page 866, which code page 1251 shows as U+0430; the euro
        # sign has no byte in 866 and arrives as "?". Neither makes a number.
        pane = self.start()
        pane.wait_line(1, PROMPT1)
        pane.text("\u0440\u20ac")
        pane.wait_line(2, "\u0430?")
        pane.keys("Enter")
        self.assertEqual(pane.status(), 106)
        self.assertEqual(pane.file("after"), pane.file("before"))


class Keys(ProductTest):
    CASES = [
        # name, first factor's keys, the product with 1
        ("Home and End in their CSI, SS3, 1~ 4~ and 7~ 8~ forms",
         b"12\x1b[H3\x1b[F4\x1bOH5\x1bOF6\x1b[1~7\x1b[4~8\x1b[7~9\x1b[8~0", "924680.0000"),
        ("Left in CSI and SS3 forms, Right", b"123\x1b[D\x1bOD\x1b[C9", "129.0000"),
        ("Backspace as DEL and as BS, Ctrl+S as Backspace", b"1234\x7f\x08\x135", "15.0000"),
        ("Ctrl+Y erases the line", b"99\x198", "8.0000"),
        ("Shift+Home is Home; Ctrl+Left is a key of its own and ignored",
         b"12\x1b[1;5D\x1b[1;2H3", "32.0000"),
        # Alt with a cursor key of the keypad's scan codes is an Alt+keypad digit, and the
        # terminal's Alt is let go right after the key: Alt+Up types the byte 8, Backspace.
        ("Alt+Up is the Alt+keypad digit 8, typed as Alt is let go", b"12\x1b[1;3A5",
         "15.0000"),
        ("Insert, Delete, PgUp, PgDn, F1 to F12 and Up, Down are ignored",
         b"1\x1b[2~\x1b[3~\x1b[5~\x1b[6~\x1bOP\x1bOQ\x1bOR\x1bOS\x1b[15~\x1b[17~\x1b[18~"
         b"\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~\x1b[A\x1b[B2", "12.0000"),
        ("Shift+Tab is ignored", b"1\x1b[Z2", "12.0000"),
        ("sequences that form no known key are dropped whole",
         b"1\x1b[99;99;99z\x1b[?1;2$y2", "12.0000"),
        ("Alt with a digit is a special key and ignored", b"1\x1b52", "12.0000"),
        ("Alt with a character of no key is ignored, and Backspace after it kept",
         b"12\x1b\xc3\xa9\x7f3", "13.0000"),
    ]

    def test_editing_keys(self):
        for name, keys, expected in self.CASES:
            with self.subTest(name):
                self.product_of(keys, b"1", expected)

    # The cursor and editing keys share their scan codes with the keypad's digits, and a console
    # takes them by the scan code alone: with Alt each is a one-digit Alt+keypad code, typed as
    # the terminal lets Alt go right after the key.
    ALT_CASES = [
        # name, the key with Alt, what shows between 1 and 2
        ("Alt+End is code 1", b"\x1b[1;3F", "\u263a"),
        ("Alt+Down is code 2", b"\x1b[1;3B", "\u263b"),
        ("Alt+PgDn is code 3", b"\x1b[6;3~", "\u2665"),
        ("Alt+Left is code 4", b"\x1b[1;3D", "\u2666"),
        ("Alt+Right is code 6", b"\x1b[1;3C", "\u2660"),
        ("Alt+Home is code 7, the bell, which shows nothing", b"\x1b[1;3H", ""),
        ("Alt+PgUp is code 9, a tab", b"\x1b[5;3~", "\u25cb"),
        ("Alt+Insert is code 0, which types nothing", b"\x1b[2;3~", ""),
        ("Alt+Delete is no digit and types nothing", b"\x1b[3;3~", ""),
        ("Alt+F1 is ignored", b"\x1b[1;3P", ""),
        ("Alt with a letter is ignored", b"\x1bq", ""),
    ]

    def test_alt_with_a_cursor_key_types_its_keypad_digits_code(self):
        for name, key, shown in self.ALT_CASES:
            with self.subTest(name):
                pane = self.start()
                pane.wait_line(1, PROMPT1)
                pane.bytes(b"1" + key + b"2")
                pane.wait_line(2, "1" + shown + "2")
                pane.keys("C-c")
                self.assertEqual(pane.status(), -signal.SIGINT)

    def test_esc_alone_erases_the_line(self):
        pane = self.start()
        pane.wait_line(1, PROMPT1)
        pane.text("77")
        pane.wait_line(2, "77")
        pane.keys("Escape")
        pane.wait_line(2, "")
        pane.text("5\r4\r")
        pane.wait_line(5, RESULT + "20.0000")
        pane.keys("Enter")
        self.ends_normally(pane)

    def test_keypad_enter_and_slash_in_application_mode(self):
        pane = self.start()
        pane.wait_line(1, PROMPT1)
        pane.bytes(b"3\x1bOM")
        pane.wait_line(3, PROMPT2)
        pane.bytes(b"1\x1bOo")
        pane.wait_line(4, "1/")
        pane.keys("Enter")
        self.assertEqual(pane.status(), 106, "1/ is not a number")


class Screen(ProductTest):
    def test_a_line_longer_than_the_window_wraps_while_echoed(self):
        pane = self.start(width=30, height=10)
        pane.wait_line(1, PROMPT1)
        pane.text("1" * 35)
        pane.wait_screen([PROMPT1, "1" * 30, "1" * 5])
        # At the left edge Backspace blanks the cell there and leaves the row above as it is.
        pane.keys("BSpace", "BSpace", "BSpace", "BSpace", "BSpace", "BSpace")
        pane.wait_screen([PROMPT1, "1" * 30])
        self.assertEqual(pane.settled_cursor(), (0, 2))

    def test_the_bottom_of_a_small_window_scrolls(self):
        pane = self.start(width=40, height=4)
        pane.wait_line(1, PROMPT1)
        pane.keys("2", "Enter")
        pane.wait_line(3, PROMPT2)
        pane.keys("3", "Enter")
        pane.wait_screen([PROMPT2, "3", RESULT + "6.0000"])
        self.assertEqual(pane.settled_cursor(), (0, 3))
        pane.keys("Enter")
        self.ends_normally(pane)
        # The line end of that Enter scrolled once more; the shell's line end after it too.
        pane.wait_screen([RESULT + "6.0000", "", BACK])

    def test_a_window_one_row_high_blanks_its_row_at_a_line_end(self):
        pane = self.start("--stty", "rows", "1")
        pane.wait_line(1, "")
        pane.text("2 3")
        pane.wait_line(1, "2 3")  # over the prompt, which the line end took away
        pane.keys("Enter")
        pane.wait_line(1, "")
        pane.keys("Enter")
        self.assertEqual(pane.status(), 0)

    def test_a_locale_that_is_not_utf8_shows_what_it_has(self):
        pane = self.start(env={"LANG": "C"})
        pane.wait_line(1, shown("ascii", PROMPT1))  # "??????? 1-? ?????"
        pane.text("2 3\r")
        pane.wait_line(4, shown("ascii", RESULT) + "6.0000")
        pane.keys("Enter")
        self.ends_normally(pane)

    def test_a_terminal_without_a_size_is_measured(self):
        pane = self.start("--stty", "rows", "0", "cols", "0", width=100, height=30)
        pane.wait_screen([PROMPT1])
        pane.text("4" * 85)
        pane.wait_line(2, "4" * 85)
        pane.keys("Enter")
        pane.wait_line(3, PROMPT2)
        pane.keys("C-c")
        self.assertEqual(pane.status(), -signal.SIGINT)

    def test_attributes_left_on_before_the_run_neither_leak_in_nor_out(self):
        pane = self.start("--before", r"\x1b[7;4;1m")
        pane.wait_line(1, PROMPT1)
        pane.keys("2", "Space", "3", "Enter")
        pane.wait_line(4, RESULT + "6.0000")
        window = pane.tmux("capture-pane", "-p", "-e").split("\n")[:25]
        self.assertEqual(set().union(*map(sgr_parameters, window)) & {"1", "4", "7"}, set(),
                         "no cell of the window bold, underlined or reverse")
        pane.keys("Enter")
        self.ends_normally(pane)
        pane.wait_line(6, BACK)
        shell = pane.tmux("capture-pane", "-p", "-e").split("\n")[5]
        self.assertEqual(sgr_parameters(shell) - {"0", "39", "49"}, set(), "nothing leaks out")

    def test_the_earlier_screen_goes_into_the_history_whole(self):
        pane = self.start()
        pane.wait_screen([PROMPT1])
        history = pane.tmux("capture-pane", "-p", "-S", "-", "-E", "-1").split("\n")
        self.assertEqual([line.rstrip() for line in history if line.startswith("old line")],
                         [f"old line {i} of what the terminal showed before"
                          for i in range(FILLER_LINES)])
        pane.keys("2", "Space", "3", "Enter")
        pane.wait_screen([PROMPT1, "2 3", PROMPT2, RESULT + "6.0000"])
        pane.keys("Enter")
        self.ends_normally(pane)

    def test_copied_rows_are_the_windows_rows(self):
        # Long lines that the terminal wrapped leave marks that would join the rows they were on.
        pane = self.start("--before", r"\n".join(["y" * 130] * 20))
        pane.wait_line(1, PROMPT1)
        pane.keys("2", "Space", "3", "Enter")
        pane.wait_line(4, RESULT + "6.0000")
        copied = pane.tmux("capture-pane", "-p", "-J").split("\n")[:25]
        self.assertEqual([line.rstrip() for line in copied],
                         [PROMPT1, "2 3", PROMPT2, RESULT + "6.0000"] + [""] * 21)
        pane.keys("Enter")
        self.ends_normally(pane)

    def test_a_resize_during_the_run(self):
        pane = self.start()
        pane.wait_line(1, PROMPT1)
        pane.tmux("resize-window", "-x", "50", "-y", "12")
        pane.keys("2", "Space", "3", "Enter")
        pane.wait_line(4, RESULT + "6.0000")
        pane.tmux("resize-window", "-x", "90", "-y", "30")
        pane.wait_screen([PROMPT1, "2 3", PROMPT2, RESULT + "6.0000"])
        pane.keys("Enter")
        self.ends_normally(pane)


def has(codec, c):
    """Whether a terminal in the codec's character set shows c."""
    try:
        return c.encode(codec).decode(codec) == c
    except UnicodeError:
        return False


def shown(codec, text):
    return "".join(c if has(codec, c) else "?" for c in text)


def echoed(c):
    """A typed character as the console shows it: its byte in the input code page 866, seen in
    code page 1251, in which the dialogue writes."""
    try:
        return c.encode("cp866").decode("cp1251")
    except UnicodeError:
        return "?"


class Charsets(ProductTest):
    """The console on a terminal in each character set a locale names, read through Python's
    own codec for that set (charset_bridge.py): what the set has shows, "?" for the rest."""
    LOCALES = [  # the locale, Python's codec for its character set
        ("ru_RU.UTF-8", "utf-8"), ("ru_RU.KOI8-R", "koi8_r"), ("uk_UA.KOI8-U", "koi8_u"),
        ("ru_RU.ISO-8859-5", "iso8859_5"), ("en_US.ISO-8859-1", "latin_1"),
        ("ru_RU.CP1251", "cp1251"), ("ru_RU.IBM866", "cp866"), ("C", "ascii"),
    ]
    # Typed where the terminal's set has them: letters of code page 866 (its capitals and byte
    # 0x98 among them, which 1251 lacks), a shade, signs that 866 has and signs that it lacks.
    TYPED = "\u0440\u0410\u042f\u0451\u0428\u2591\u2116\u00a4\u00b0\u00e9\u00ab\u20ac"

    def test_the_console_in_each_locales_character_set(self):
        for locale, codec in self.LOCALES:
            with self.subTest(locale):
                pane = self.start(env={"LC_ALL": locale}, charset=codec)
                pane.wait_screen([shown(codec, PROMPT1)])
                typed = "".join(c for c in self.TYPED if has(codec, c))
                if typed:  # an ASCII terminal has none of them
                    pane.text(typed)
                    pane.wait_line(2, shown(codec, "".join(map(echoed, typed))))
                    pane.keys("Escape")
                    pane.wait_line(2, "")
                pane.text("2 3\r")
                pane.wait_screen([shown(codec, PROMPT1), "2 3", shown(codec, PROMPT2),
                                  shown(codec, RESULT) + "6.0000"])
                pane.keys("Enter")
                self.ends_normally(pane)


class ShellTest(ProductTest):
    """The program run from an interactive shell in a pane of its own."""

    def in_a_shell(self, command=None, shell="bash --norc --noprofile -i"):
        """An interactive shell that saved its modes and runs command (the program by default),
        with the first prompt shown. Gives the pane and the file for the modes after it."""
        pane = Pane(shell)
        self.addCleanup(pane.close)
        pane.wait(lambda: pane.line(1), "the shell's prompt")
        before = os.path.join(pane.dir, "before")
        pane.text(f"stty -g > {before}; clear; {command or PRODUCT}\r")
        pane.wait_screen([PROMPT1])
        return pane, os.path.join(pane.dir, "after")

    def stopped_in_a_shell(self, command=None, typed=True):
        """The program run from an interactive shell, 2 typed (when typed), then stopped by
        Ctrl+Z. Gives the pane and the file for the modes after the program."""
        pane, after = self.in_a_shell(command)
        if typed:
            pane.keys("2")
            pane.wait_line(2, "2")
        pane.keys("C-z")
        wait_stops(pane, 1)
        return pane, after

    def finish(self, pane, after, second, result):
        """Types the second number after the first, then the last Enter; checks the result, the
        exit status and the modes after the program."""
        pane.keys("Space", second, "Enter")
        pane.wait_line(4, RESULT + result)
        pane.keys("Enter")
        pane.wait(lambda: pane.line(6), "the shell's prompt after the program")
        self.back_in_the_shell(pane, after)

    def back_in_the_shell(self, pane, after, status=0):
        """The shell's prompt after the program, the program's exit status and the modes."""
        pane.text(f"echo status $?; stty -g > {after}\r")
        pane.wait(lambda: f"status {status}" in pane.lines(), f"the program to end with {status}")
        pane.wait(lambda: pane.file("after"), "the modes after the program")
        self.assertEqual(pane.file("after"), pane.file("before"))


class Signals(ShellTest):
    def test_ctrl_c_and_ctrl_backslash_end_by_their_signal_with_the_terminal_restored(self):
        for key, ending in (("C-c", signal.SIGINT), ("C-\\", signal.SIGQUIT)):
            with self.subTest(key=key):
                pane = self.start()
                pane.wait_line(1, PROMPT1)
                pane.keys("1", "2")
                pane.wait_line(2, "12")
                pane.keys(key)
                self.assertEqual(pane.status(), -ending)
                self.assertEqual(pane.file("after"), pane.file("before"))
                pane.wait_screen([PROMPT1, "12", BACK])

    def test_an_ignored_sigint_stays_ignored(self):
        # Started as after `trap '' INT` in a shell: Ctrl+C does nothing, the dialogue goes on.
        pane = self.start("--ignore-sigint")
        pane.wait_line(1, PROMPT1)
        pane.keys("1")
        pane.wait_line(2, "1")  # before Ctrl+C, which flushes what the terminal holds unread
        pane.keys("C-c", "2")
        pane.wait_line(2, "12")
        pane.keys("Space", "3", "Enter")
        pane.wait_line(4, RESULT + "36.0000")
        pane.keys("Enter")
        self.ends_normally(pane)

    def test_sigterm_and_sighup_end_by_their_signal_with_the_terminal_restored(self):
        for ending in (signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT):
            with self.subTest(signal=ending.name):
                pane = self.start()
                pane.wait_line(1, PROMPT1)
                os.kill(int(pane.file("pid")), ending)
                self.assertEqual(pane.status(), -ending)
                self.assertEqual(pane.file("after"), pane.file("before"))
                pane.wait_screen([PROMPT1, BACK])

    def test_ctrl_z_suspends_and_fg_repaints(self):
        pane, after = self.stopped_in_a_shell()
        pane.text("stty -a | grep -o -- ' icanon' ; echo cooked\r")
        pane.wait(lambda: any(line == " icanon" for line in pane.lines()),
                  "canonical input while stopped")
        pane.text("fg\r")
        pane.wait_screen([PROMPT1, "2"])
        pane.keys("Space", "3", "Enter")
        pane.wait_screen([PROMPT1, "2 3", PROMPT2, RESULT + "6.0000"])
        pane.keys("Enter")
        pane.wait(lambda: pane.line(6), "the shell's prompt after the program")
        self.back_in_the_shell(pane, after)

    def test_two_rounds_of_ctrl_z_and_fg_leave_raw_mode_on(self):
        pane, after = self.stopped_in_a_shell()
        pane.text("fg\r")
        pane.wait_screen([PROMPT1, "2"])
        pane.keys("C-z")
        wait_stops(pane, 1)  # the first stop's notice was painted over
        pane.text("fg\r")
        pane.wait_screen([PROMPT1, "2"])
        self.assertTrue(raw(pane), "raw mode after the second fg")
        self.finish(pane, after, "3", "6.0000")

    def test_stopped_from_outside_and_continued_by_fg_takes_the_terminal_again(self):
        pane, after = self.in_a_shell()
        pane.keys("1", "2")
        pane.wait_line(2, "12")
        os.kill(program_pid(pane), signal.SIGSTOP)
        wait_stops(pane, 1)
        pane.text("fg\r")
        pane.wait_screen([PROMPT1, "12"])
        self.finish(pane, after, "3", "36.0000")

    def test_ctrl_z_stops_the_job_when_a_parents_name_holds_a_parenthesis(self):
        # The program's parent is a shell whose command name is "x) y", as /proc shows it.
        parent = os.path.join(scratch_dir(self, "product-parent-"), "x) y")
        os.symlink(shutil.which("dash"), parent)
        pane, after = self.stopped_in_a_shell(f"{shlex.quote(parent)} -c '{PRODUCT}; true'")
        pane.text("fg\r")
        pane.wait_screen([PROMPT1, "2"])
        self.finish(pane, after, "3", "6.0000")

    def test_a_suspended_program_ends_at_once_by_the_signal_of_the_shells_kill(self):
        for command, kill, notice in ((None, "kill %1", "Terminated"),
                                      (None, "kill -HUP %1", "Hangup"),
                                      (f"sleep 1000 | {PRODUCT}", "kill %1", "Terminated")):
            with self.subTest(command=command, kill=kill):
                pane, after = self.stopped_in_a_shell(command, typed=command is None)
                screen = pane.lines()
                stopped = screen[:next(i for i, line in enumerate(screen) if "Stopped" in line) + 1]
                pane.text(f"{kill}\r")
                pane.text(f"stty -g > {after}; jobs; echo listed\r")
                pane.wait(lambda: "listed" in pane.lines(), "the job list")
                lines = pane.lines()
                self.assertTrue(any(notice in line for line in lines), lines)
                self.assertFalse(any("tty output" in line for line in lines), lines)
                self.assertEqual(lines[:len(stopped)], stopped, "nothing written after the stop")
                pane.wait(lambda: pane.file("after"), "the modes after the program")
                self.assertEqual(pane.file("after"), pane.file("before"))

    def test_input_from_a_fifo_after_ctrl_z_and_fg_repaints_the_whole_window(self):
        fifo, keys = held_fifo(self, "product-fifo-")
        pane, after = self.stopped_in_a_shell(f"{PRODUCT} < {fifo}", typed=False)
        pane.text("fg\r")
        # The command line, told by the stop's notice and again by fg, may wrap.
        pane.wait(lambda: "".join(pane.lines()).count(fifo) >= 2, "the shell's fg")
        os.write(keys, b"2 3\n")
        pane.wait_screen([PROMPT1, PROMPT2, RESULT + "6.0000"])
        os.write(keys, b"\n")
        pane.wait(lambda: pane.line(4), "the shell's prompt after the program")
        self.back_in_the_shell(pane, after)


class Neighbours(ShellTest):
    """What the program leaves to the shell and the programs after it on the same terminal."""

    def test_what_is_typed_after_the_last_enter_reaches_the_shell(self):
        pane, after = self.in_a_shell()
        pane.text("2 3\r\recho typed a\x68ead\r")  # the echo shows "typed ahead"
        def prompt_after_echo():
            lines = pane.lines()
            return "typed ahead" in lines and lines[lines.index("typed ahead") + 1]

        prompt = pane.wait(prompt_after_echo, "the shell's prompt after its echo")
        self.assertTrue(prompt.endswith(("$", "#")), f"no answer typed at the prompt: {prompt!r}")
        self.back_in_the_shell(pane, after)

    def test_a_shell_outlives_the_program_killed_or_stopped_outright(self):
        # The terminal is left in raw mode; a read there waits for a byte instead of reading
        # the end of the input, which an interactive dash would take as its end.
        for sent in (signal.SIGKILL, signal.SIGSTOP):
            with self.subTest(signal=sent.name):
                pane, _ = self.in_a_shell(shell="dash -i")
                os.kill(program_pid(pane), sent)
                pane.keys("C-j")  # a line end that raw mode does not make of Enter
                pane.text("stty sane; echo still the s\x68ell")
                pane.keys("C-j")
                pane.wait_text("still the shell")

    def test_a_terminal_that_is_not_the_controlling_one_is_the_programs_alone(self):
        # In a session of its own the program gets no signal from the terminal's driver: it
        # takes Ctrl+C and Ctrl+\\ as keys and raises their signals itself; Ctrl+Z does nothing,
        # as nobody could resume it. setsid -w exits with the number of a signal that ended
        # its child (and says so on the line after the program's).
        for keys, status, prompt_line in ((["2", "C-z", "Space", "3", "Enter", "Enter"], 0, 6),
                                          (["1", "C-c"], signal.SIGINT, 4),
                                          (["1", "C-\\"], signal.SIGQUIT, 4)):
            with self.subTest(keys=keys):
                pane, after = self.in_a_shell(f"ulimit -c 0; setsid -w {PRODUCT}")
                pane.keys(*keys)
                if status == 0:
                    pane.wait_line(4, RESULT + "6.0000")
                pane.wait(lambda: pane.line(prompt_line), "the shell's prompt")
                self.back_in_the_shell(pane, after, status)


def program_pid(pane):
    """The program run by the pane's shell, as its child."""
    shell = pane.tmux("display-message", "-p", "#{pane_pid}").strip()
    product = os.path.realpath(PRODUCT)
    pane.wait(lambda: any(exe(child) == product for child in children(shell)), "the program")
    return next(child for child in children(shell) if exe(child) == product)


def children(pid):
    with open(f"/proc/{pid}/task/{pid}/children") as f:
        return [int(child) for child in f.read().split()]


def exe(pid):
    try:
        return os.path.realpath(f"/proc/{pid}/exe")
    except OSError:
        return None


def wait_stops(pane, count):
    """Waits until the shell has told of count stops and every process under it has stopped.
    A shell tells a job stopped as soon as its own child stops; a program further down, under
    an `sh -c` of the job, may still be giving the terminal back, and a person's `fg` comes
    only after that."""
    pane.wait(lambda: sum("Stopped" in line for line in pane.lines()) >= count,
              f"{count} stops of the job")
    shell = int(pane.tmux("display-message", "-p", "#{pane_pid}").strip())
    pane.wait(lambda: all(state(pid) in ("T", None) for pid in descendants(shell)),
              "every process of the job stopped")


def descendants(pid):
    """The processes under pid, its children first."""
    try:
        below = children(pid)
    except OSError:
        return []
    return below + [d for child in below for d in descendants(child)]


def state(pid):
    """The process's state letter (T when stopped), None once it is gone; the fields after the
    command name follow its last ')'."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except (OSError, IndexError):
        return None


def raw(pane):
    """Whether the pane's terminal is in raw mode: no canonical input, no echo."""
    with open(pane.tmux("display-message", "-p", "#{pane_tty}").strip()) as tty:
        modes = termios.tcgetattr(tty)
    return not modes[3] & (termios.ICANON | termios.ECHO)


class Redirects(ProductTest):
    def test_input_from_a_file_output_on_the_terminal(self):
        keys = os.path.join(self.start_dir(), "keys")
        with open(keys, "w") as f:
            f.write("2 3\n\n")
        pane = self.start("--stdin", keys)
        self.ends_normally(pane)
        pane.wait_screen([PROMPT1, PROMPT2, RESULT + "6.0000", BACK])

    def test_input_from_the_terminal_output_to_a_file(self):
        out = os.path.join(self.start_dir(), "out")
        pane = self.start("--stdout", out)
        pane.wait(lambda: os.path.exists(out) and os.path.getsize(out) > 0, "the first prompt")
        pane.text("2 3\r")
        pane.wait(lambda: "2 3" in pane.lines(), "the terminal's own echo")
        pane.keys("Enter")
        self.ends_normally(pane)
        with open(out, "rb") as f:
            text = f.read()
        self.assertIn(RESULT_BYTES, text)
        self.assertIn(b"6.0000\r\n", text)

    def start_dir(self):
        return scratch_dir(self, "product-redirect-")


class SentSignals(ProductTest):
    def test_a_fault_signal_sent_by_another_process_ends_by_it_without_a_report(self):
        for sent in (signal.SIGFPE, signal.SIGSEGV, signal.SIGILL, signal.SIGBUS, signal.SIGTRAP):
            with self.subTest(signal=sent.name):
                pane = self.start()
                pane.wait_line(1, PROMPT1)
                pane.keys("1", "2")
                pane.wait_line(2, "12")
                os.kill(int(pane.file("pid")), sent)
                self.assertEqual(pane.status(), -sent)
                self.assertEqual(pane.file("after"), pane.file("before"), "terminal modes restored")
                pane.wait_screen([PROMPT1, "12", BACK])


if __name__ == "__main__":
    PRODUCT = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0], *sys.argv[2:]], verbosity=2)
