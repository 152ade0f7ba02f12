#!/usr/bin/env python3
"""The program on a bare pseudo-terminal, played by the test: the standard options, a terminal
that cannot address the cursor, one that never answers or answers late, one that hangs up, and
a Ctrl+Z that no shell could resume.

usage: pty_test.py PRODUCT VERSION [unittest arguments, such as a class name]"""
import os
import select
import signal
import sys
import tempfile
import termios
import time
import unittest

from pty_program import ESC, PtyProgram

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from dialogue_texts import PROMPT1, PROMPT2, RESULT  # noqa: E402
from scratch import held_fifo  # noqa: E402

PRODUCT = None
VERSION = None
PUSH, POP, DEVICE_ATTRIBUTES = b"\x1b[>11u", b"\x1b[<u", b"\x1b[c"
KITTY_ANSWERS, CLASSIC_ANSWER = b"\x1b[?0u\x1b[?62;c", b"\x1b[?1;2c"
EXIT_TERMINAL_GONE = 129


def utf8(text):
    return text.encode("utf-8")


class PtyTest(unittest.TestCase):
    def start(self, *arguments, **settings):
        program = PtyProgram([PRODUCT, *arguments], **settings)
        self.addCleanup(program.close)
        return program

    def start_speaking(self, **settings):
        """The program on a terminal that speaks the keyboard protocol, its flags pushed and the
        first prompt shown."""
        program = self.start(**settings)
        program.read_until_contains(DEVICE_ATTRIBUTES)
        program.send(KITTY_ANSWERS)
        program.read_until_contains(PUSH)
        program.wait_line(1, PROMPT1)
        return program


class Options(PtyTest):
    # arguments, what the answer begins with
    CASES = [
        (["--help"], b"Usage: product"),
        (["--version"], None),
        (["--vers"], None),
        (["--h"], b"Usage: product"),
        (["one", "--version", "--help"], None),
        (["--help", "--version"], b"Usage: product"),
    ]

    def test_answers_on_standard_output_before_any_set_up(self):
        for arguments, begins in self.CASES:
            with self.subTest(arguments=arguments):
                program = self.start(*arguments)
                self.assertEqual(program.status(), 0)
                program.drain()
                self.assertNotIn(ESC, program.output, "no escape sequence")
                self.assertEqual(program.modes(), program.before, "the terminal as it was")
                if begins is None:
                    self.assertEqual(program.output, f"product {VERSION}\r\n".encode())
                else:
                    self.assertTrue(program.output.startswith(begins), program.output)
                    self.assertIn(b"Exit status", program.output)
                    self.assertIn(b"man product", program.output)

    def test_an_unknown_argument_or_one_after_the_end_of_options_is_ignored(self):
        for arguments in (["--verbose"], ["--", "--help"], ["-h"]):
            with self.subTest(arguments=arguments):
                program = self.start(*arguments)
                program.wait_line(1, PROMPT1)
                program.send(b"2 3\r\r")
                self.assertEqual(program.status(), 0)

    def test_an_answer_that_cannot_be_written_ends_with_101(self):
        with open("/dev/full", "wb") as full:
            program = self.start("--help", stdout=full)
            self.assertEqual(program.status(), 101)


class DumbTerminal(PtyTest):
    def test_line_mode_with_what_the_console_would_show_and_no_escape_sequence(self):
        program = self.start(env={"TERM": "dumb"})
        program.wait_screen([PROMPT1])
        self.assertFalse(program.raw(), "the terminal's own line mode")
        program.send(b"2 3\n")  # echoed by the terminal itself
        program.wait_screen([PROMPT1, "2 3", PROMPT2, RESULT + "6.0000"])
        program.send(b"\n")
        self.assertEqual(program.status(), 0)
        program.drain()
        self.assertNotIn(ESC, program.output)
        self.assertEqual(program.modes(), program.before)

    def test_characters_the_locale_lacks_show_as_question_marks(self):
        program = self.start(env={"TERM": "dumb", "LANG": "C"})
        program.wait_screen([PROMPT1.encode("ascii", "replace").decode()])  # "??????? 1-? ?????"
        program.send(b"abc\n")
        self.assertEqual(program.status(), 106)
        program.drain()
        self.assertNotIn(ESC, program.output)
        self.assertEqual(program.lines()[2][:len("Runtime error 106 at $")],
                         "Runtime error 106 at $")


class IgnoredSignals(PtyTest):
    def test_ctrl_c_under_the_keyboard_protocol_with_sigint_ignored_changes_nothing(self):
        program = self.start_speaking(ignore=(signal.SIGINT,))
        program.send(b"1")
        program.wait_line(2, "1")
        shown = len(program.output)
        program.send(b"\x1b[99;5u2")  # Ctrl+C, then 2
        program.wait_line(2, "12")
        self.assertNotIn(POP, program.output[shown:], "the flags stay pushed")
        program.send(b" 3\r")
        program.wait_line(4, RESULT + "36.0000")
        program.send(b"\r")
        program.read_until_contains(POP + DEVICE_ATTRIBUTES)
        program.send(CLASSIC_ANSWER)
        self.assertEqual(program.status(), 0)
        self.assertEqual(program.modes(), program.before)


class SilentTerminal(PtyTest):
    def test_the_first_prompt_comes_without_an_answer(self):
        started = time.monotonic()
        program = self.start()
        program.wait_line(1, PROMPT1)
        shown = time.monotonic() - started
        print(f"\nthe first prompt on a silent terminal after {shown * 1000:.0f} ms",
              file=sys.stderr)
        self.assertNotIn(PUSH, program.output)
        program.send(b"2 3\r")
        program.wait_screen([PROMPT1, "2 3", PROMPT2, RESULT + "6.0000"])
        program.send(b"\r")
        self.assertEqual(program.status(), 0)
        self.assertEqual(program.modes(), program.before)

    def test_a_late_answer_is_taken_and_never_typed(self):
        for pieces in ([KITTY_ANSWERS], [b"\x1b[?0", b"u\x1b[?6", b"2;c"]):
            with self.subTest(pieces=pieces):
                program = self.start()
                program.wait_line(1, PROMPT1)
                program.send(b"1")
                program.wait_line(2, "1")
                for piece in pieces:
                    program.send(piece)
                program.read_until_contains(PUSH)
                program.send(b"2\r")
                program.wait_line(3, PROMPT2)
                program.send(b"3\r")
                program.wait_screen([PROMPT1, "12", PROMPT2, "3", RESULT + "36.0000"])
                program.send(b"\r")
                program.read_until_contains(POP + DEVICE_ATTRIBUTES)
                program.send(CLASSIC_ANSWER)
                self.assertEqual(program.status(), 0)
                self.assertEqual(program.modes(), program.before)

    def test_a_terminal_without_a_size_and_without_answers_gives_80_by_25(self):
        program = self.start(rows=0, columns=0)
        program.wait_line(1, PROMPT1)
        program.send(b"4" * 85)
        program.wait_screen([PROMPT1, "4" * 80, "4" * 5])
        program.send(b"\r\x03")
        self.assertEqual(program.status(), -signal.SIGINT)


class Sizes(PtyTest):
    """Every size a terminal can tell or its answer can report gives a console that holds it,
    clamped where it must be, and the dialogue runs on it."""
    # rows and columns the terminal tells, the size report it answers with (told 0 x 0), and
    # whether the result stays to be seen: on a row wide enough, which the last line end leaves
    CASES = [
        (40000, 20, None, True),
        (65535, 1, None, False),
        (1, 65535, None, False),
        (65535, 65535, None, True),
        (0, 0, b"\x1b[40000;20R", True),
        (0, 0, b"\x1b[65535;1R", False),
        (0, 0, b"\x1b[1;65535R", False),
        (0, 0, b"\x1b[99999999999;99999999999R", True),
    ]

    def test_the_dialogue_runs_at_every_size(self):
        for rows, columns, report, result_fits in self.CASES:
            with self.subTest(rows=rows, columns=columns, report=report):
                program = self.start(rows=rows, columns=columns)
                program.read_until_contains(DEVICE_ATTRIBUTES)
                program.send((report or b"") + CLASSIC_ANSWER + b"2 3\r\r")
                # the screen of thousands of rows is read as it comes, so that no write waits
                program.read_until(lambda _: program.process.poll() is not None, "the end")
                self.assertEqual(program.status(), 0)
                self.assertEqual(program.modes(), program.before)
                program.drain()
                shown = program.output.decode("utf-8")  # never a byte of code page 866
                self.assertFalse([c for c in shown if "\x80" <= c <= "\x9f"], "C1 controls")
                if result_fits:
                    self.assertIn(RESULT + "6.0000", shown)


class ForeignSequences(PtyTest):
    """What stands for no key, sent among the keys, is dropped whole: none of its bytes is typed."""
    CASES = [
        ("a sequence of 20,000 bytes", b"\x1b[" + b"1;" * 10000 + b"u"),
        ("a position with minus signs", b"\x1b[-1;-1R"),
        ("an intermediate before a parameter", b"\x1b[ 1x"),
        ("a colour answer", b"\x1b]11;rgb:0000/0000/0000\x1b\\"),
        ("a DCS answer", b"\x1bP1$r0m\x1b\\"),
        ("a title ended by BEL", b"\x1b]2;2 3\r\x07"),
        ("an 8-bit OSC", b"\x9d0;title\x9c"),
        ("an 8-bit CSI", b"\x9b1;5A"),
    ]

    def test_the_dialogue_goes_on_as_if_nothing_had_come(self):
        for name, sequence in self.CASES:
            with self.subTest(name):
                program = self.start()
                program.read_until_contains(DEVICE_ATTRIBUTES)
                program.send(CLASSIC_ANSWER)
                program.wait_line(1, PROMPT1)
                program.send(sequence + b"2 3\r")
                program.wait_screen([PROMPT1, "2 3", PROMPT2, RESULT + "6.0000"])
                program.send(b"\r")
                self.assertEqual(program.status(), 0)
                self.assertEqual(program.modes(), program.before)


def milliseconds_since(start):
    return (time.monotonic() - start) * 1000


class WayOut(PtyTest):
    """The ways out on a terminal that never answers, once a key typed after the first prompt
    has shown that no answer is coming: none waits, and what is typed after the final Enter
    stays for the shell. How long each took is printed, never asserted."""
    WAYS = [  # what the test does after "12", how the program ends
        (b"\r3\r\r", 0),
        (b"\x03", -signal.SIGINT),
        (b"\x1c", -signal.SIGQUIT),
        (signal.SIGTERM, -signal.SIGTERM),
    ]

    def test_no_way_out_waits_for_an_answer(self):
        for way, ending in self.WAYS:
            with self.subTest(way=way):
                program = self.start()
                program.wait_line(1, PROMPT1)
                program.send(b"12")
                program.wait_line(2, "12")
                started = time.monotonic()
                if isinstance(way, bytes):
                    program.send(way + b"ls\r")
                else:
                    os.kill(program.process.pid, way)
                self.assertEqual(program.status(), ending)
                print(f"\n{way!r}: ended {milliseconds_since(started):.1f} ms after it",
                      file=sys.stderr)
                self.assertEqual(program.modes(), program.before)
                if ending == 0:
                    self.assertEqual(program.unread(), b"ls\r", "typed ahead for the shell")

    def test_an_answer_at_once_ends_the_question_and_the_keys_after_the_last_stay_unread(self):
        program = self.start()
        program.read_until_contains(DEVICE_ATTRIBUTES)
        program.send(CLASSIC_ANSWER)
        program.wait_line(1, PROMPT1)
        program.send(b"2 3\r")
        program.wait_line(4, RESULT + "6.0000")
        program.send(b"\recho hi\r")
        self.assertEqual(program.status(), 0)
        self.assertEqual(program.unread(), b"echo hi\r")
        self.assertEqual(program.modes(), program.before)

    def test_a_second_signal_during_the_first_ones_restore_changes_nothing(self):
        # The first comes before any key, while the program may still wait for the question's
        # answers; the second while the program gives the terminal back.
        for first, second in ((signal.SIGTERM, signal.SIGINT), (signal.SIGHUP, signal.SIGTERM),
                              (signal.SIGINT, signal.SIGINT)):
            with self.subTest(first=first.name, second=second.name):
                program = self.start()
                program.wait_line(1, PROMPT1)
                os.kill(program.process.pid, first)
                program.wait_holding_off(second)
                os.kill(program.process.pid, second)
                self.assertEqual(program.status(), -first)
                self.assertEqual(program.modes(), program.before)

    def test_a_terminal_that_reads_nothing_does_not_hold_the_exit(self):
        program = self.start()
        program.wait_line(1, PROMPT1)
        program.send(b"1")
        program.wait_line(2, "1")
        termios.tcflow(program.slave, termios.TCOOFF)  # the terminal stops taking output
        self.addCleanup(lambda: program.slave is None or termios.tcflow(program.slave,
                                                                         termios.TCOON))
        program.send(b"2")
        program.wait_writing(1)
        started = time.monotonic()
        os.kill(program.process.pid, signal.SIGTERM)
        self.assertEqual(program.status(), -signal.SIGTERM)
        print(f"\nended {milliseconds_since(started):.1f} ms after SIGTERM", file=sys.stderr)
        self.assertEqual(program.modes(), program.before)


class EndingSignals(PtyTest):
    """Every signal whose default action ends the process gives the terminal back, the keyboard
    protocol's flags popped, and ends the process by itself."""
    SIGNALS = [signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM, signal.SIGVTALRM, signal.SIGPROF,
               signal.SIGXCPU, signal.SIGPOLL, signal.SIGPWR, signal.SIGSTKFLT, signal.SIGSYS,
               signal.SIGRTMIN, signal.SIGRTMIN + 5, signal.SIGRTMAX]

    def test_each_gives_the_terminal_back_and_ends_the_process_by_itself(self):
        for sent in self.SIGNALS:
            with self.subTest(signal=sent):
                program = self.start_speaking()
                shown = len(program.output)
                os.kill(program.process.pid, sent)
                program.read_until_contains(POP + DEVICE_ATTRIBUTES)
                program.send(CLASSIC_ANSWER)
                self.assertEqual(program.status(), -sent)
                self.assertEqual(program.modes(), program.before)
                self.assertNotIn(PUSH, program.output[shown:])

    def test_one_ignored_at_the_start_stays_ignored(self):
        program = self.start(ignore=(signal.SIGUSR1,))
        program.wait_line(1, PROMPT1)
        os.kill(program.process.pid, signal.SIGUSR1)
        program.send(b"2 3\r")
        program.wait_line(4, RESULT + "6.0000")
        program.send(b"\r")
        self.assertEqual(program.status(), 0)


class OtherTerminals(PtyTest):
    def test_keys_from_another_terminal_are_asked_nothing(self):
        master, slave = os.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        before = termios.tcgetattr(slave)
        program = self.start(stdin=slave)
        program.wait_line(1, PROMPT1)
        self.assertNotIn(DEVICE_ATTRIBUTES, program.output, "no question on the screen")
        os.write(master, b"2 3\r")
        program.wait_line(4, RESULT + "6.0000")
        os.write(master, b"\r")
        self.assertEqual(program.status(), 0)
        self.assertEqual(termios.tcgetattr(slave), before)
        ready = select.select([master], [], [], 0)[0]
        self.assertEqual(os.read(master, 4096) if ready else b"", b"", "nothing sent there")


class Hangup(PtyTest):
    def test_a_hangup_ends_the_program_whether_sighup_is_ignored_or_not(self):
        for ignored, expected in ((True, EXIT_TERMINAL_GONE), (False, -signal.SIGHUP)):
            with self.subTest(sighup_ignored=ignored):
                program = self.start(ignore=(signal.SIGHUP,) if ignored else ())
                program.wait_line(1, PROMPT1)
                program.send(b"12")
                program.wait_line(2, "12")
                program.hang_up()
                self.assertEqual(program.status(), expected)

    def test_a_screen_that_has_gone_ends_a_run_fed_from_a_fifo(self):
        fifo, keys = held_fifo(self, "product-pty-")
        with open(fifo, "rb") as stdin:
            program = self.start(stdin=stdin, ignore=(signal.SIGHUP,))
        program.wait_line(1, PROMPT1)
        program.hang_up()
        os.write(keys, b"2\n3\n\n")
        self.assertEqual(program.status(), EXIT_TERMINAL_GONE)

    # A read that the hangup cuts off fails with an input/output error (162); the kernel may
    # instead give it the end of the input, which leaves the number missing (106).
    def test_in_line_mode_the_cut_off_read_is_the_systems_error(self):
        with tempfile.TemporaryFile() as out:
            program = self.start(stdout=out, ignore=(signal.SIGHUP,))
            program.wait_reading(0)
            program.hang_up()
            status = program.status()
            self.assertIn(status, (106, 162))
            out.seek(0)
            self.assertIn(f"Runtime error {status} at $".encode(), out.read())


class OrphanedGroup(PtyTest):
    def test_ctrl_z_under_the_keyboard_protocol_pushes_its_flags_again(self):
        program = self.start_speaking()
        program.send(b"2")
        program.wait_line(2, "2")
        shown = len(program.output)
        program.send(b"\x1b[122;5u")  # Ctrl+Z
        program.read_until(lambda out: POP + DEVICE_ATTRIBUTES in out[shown:], "the pop")
        program.send(CLASSIC_ANSWER)
        program.read_until(lambda out: PUSH in out[shown:], "the flags pushed again")
        program.send(b" 3\r")
        program.wait_line(4, RESULT + "6.0000")
        program.send(b"\r")
        program.read_until(lambda out: out.count(POP + DEVICE_ATTRIBUTES) == 2, "the last pop")
        program.send(CLASSIC_ANSWER)
        self.assertEqual(program.status(), 0)

    def test_ctrl_z_does_nothing_where_no_shell_could_resume_the_program(self):
        program = self.start()  # the leader of its own session: nobody can resume it
        program.wait_line(1, PROMPT1)
        program.send(b"2")
        program.wait_line(2, "2")
        shown = len(program.output)
        program.send(b"\x1a 3")
        program.wait_line(2, "2 3")
        self.assertNotIn(ESC + b"[0m", program.output[shown:], "the terminal was not given back")
        self.assertTrue(program.raw(), "still in raw mode")
        program.send(b"\r")
        program.wait_line(4, RESULT + "6.0000")
        program.send(b"\r")
        self.assertEqual(program.status(), 0)


if __name__ == "__main__":
    PRODUCT = os.path.abspath(sys.argv[1])
    VERSION = sys.argv[2]
    unittest.main(argv=[sys.argv[0], *sys.argv[3:]], verbosity=2)
