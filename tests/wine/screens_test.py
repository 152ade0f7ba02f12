"""Screens under Wine: product.exe in a tmux pane, driven with the same keys as the Linux build in
a pane of the same size, shows the same cells at each checkpoint and ends with the same exit code.

usage: screens_test.py LAUNCHER_EXE PRODUCT_EXE LINUX_PRODUCT [SCENARIO...]
"""
import concurrent.futures
import os
import re
import sys

import winerun

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'terminal'))
import pane  # noqa: E402
from waiting import WaitFailed  # noqa: E402

START_TIMEOUT_S = 30  # Wine's first start in a fresh prefix is slow
STEP_TIMEOUT_S = 10
PARALLEL_SCENARIOS = 4
HOME = '\x1b[H'  # Wine's console takes Home and End only in these forms
END = '\x1b[F'


def keys(*names):
    return ('keys', names)


def text(s):
    return ('text', s)


def screen(marker):
    """A checkpoint: once marker (a text, which may span rows) shows on the Linux screen and the
    screen has settled, Wine's must match it."""
    return ('screen', marker)


def gone(marker):
    """A checkpoint as screen(marker) is, once marker no longer shows."""
    return ('gone', marker)


EXIT = ('exit', None)

# name: (width, height, exit code, steps). A step types keys or text, or compares the screens.
# Panes that show a report are at least 38 columns wide, so that its lines do not wrap with the
# 16-digit addresses of the Linux build either.
SCENARIOS = {
    'both numbers on one line': (80, 24, 0, [
        screen('1-'), text('2 3'), keys('Enter'), screen('6.0000'), keys('Enter'), EXIT]),
    'each number on its own line': (80, 24, 0, [
        screen('1-'), text('2'), keys('Enter'), screen('2-'), text('3'), keys('Enter'),
        screen('6.0000'), keys('Enter'), EXIT]),
    'Left, then typing overwrites': (80, 24, 0, [
        screen('1-'), text('12'), keys('Left'), text('3'), screen('13'), keys('Enter'),
        text('2'), keys('Enter'), screen('26.0000'), keys('Enter'), EXIT]),
    'Home and End move over the line, Backspace erases at its end': (80, 24, 0, [
        screen('1-'), text('12'), ('text', HOME), text('4'), screen('42'), ('text', END),
        keys('BSpace'), text('7'), screen('47'), keys('Enter'), text('1'), keys('Enter'),
        screen('47.0000'), keys('Enter'), EXIT]),
    'Backspace inside the line does nothing': (80, 24, 0, [
        screen('1-'), text('56'), keys('Left', 'BSpace'), keys('Right'), text('8'),
        screen('568'), keys('Enter'), text('1'), keys('Enter'), screen('568.0000'),
        keys('Enter'), EXIT]),
    'Ctrl-Y erases the line': (80, 24, 0, [
        screen('1-'), text('999'), keys('C-y'), text('31'), screen('31'), keys('Enter'),
        text('2'), keys('Enter'), screen('62.0000'), keys('Enter'), EXIT]),
    # The line's going shows that the Esc was taken alone, so that the next key may follow.
    'Esc erases the line': (80, 24, 0, [
        screen('1-'), text('999'), screen('999'), keys('Escape'), gone('999'), text('31'),
        screen('31'), keys('Enter'), text('2'), keys('Enter'), screen('62.0000'),
        keys('Enter'), EXIT]),
    # Backspace at a row's left edge blanks the cell there; the row above keeps its last
    # character, although the line has lost it.
    'a typed line wraps at the right edge': (20, 8, 0, [
        screen('1-'), text('1234567890123456789012'), screen('34567890\n12'),
        keys('BSpace', 'BSpace', 'BSpace'), text('5'), screen('34567890\n5'), keys('Enter'),
        text('1'), keys('Enter'), screen('.0000'), keys('Enter'), EXIT]),
    'a long result runs past the row end': (20, 8, 0, [
        screen('1-'), text('1e300 1.5'), keys('Enter'), screen('E+300'), keys('Enter'), EXIT]),
    'the window scrolls at its bottom': (30, 4, 0, [
        screen('1-'), text('2'), keys('Enter'), screen('2-'), text('3'), keys('Enter'),
        screen('6.0000'), keys('Enter'), EXIT]),
    '106: letters as the first number': (80, 24, 106, [
        screen('1-'), text('abc'), keys('Enter'), EXIT]),
    '106: the report scrolls the window': (40, 4, 106, [
        screen('1-'), text('2'), keys('Enter'), screen('2-'), text('x'), keys('Enter'), EXIT]),
    '205: the first number beyond the double range': (80, 24, 205, [
        screen('1-'), text('1e400'), keys('Enter'), EXIT]),
    '205: the second number beyond the double range': (80, 24, 205, [
        screen('1-'), text('2'), keys('Enter'), screen('2-'), text('1e400'), keys('Enter'),
        EXIT]),
    '205: the product beyond the double range': (80, 24, 205, [
        screen('1-'), text('1e200 1e200'), keys('Enter'), EXIT]),
}

# Scenarios whose comparison is skipped, and the fault of Wine 8.0 that makes them differ.
WINE_FAULTS = {
    # Wine's console gives the Esc key event the character 0 instead of 27, so the line editor
    # takes it for a special key without a use and the line is not erased.
    'Esc erases the line': 'Esc arrives without its character',
}

ADDRESS = re.compile(r'\$([0-9A-F]{8}|[0-9A-F]{16})\b')


def seen(p, ended=False):
    """The screen as compared: report addresses marked, since the builds differ in their width
    and layout, and rows without trailing blanks, which show as empty cells do; the cursor while
    the program runs. Once it has ended the cursor is the terminal's: the Linux build leaves it
    at the start of a row of its own for the shell's prompt."""
    rows = [ADDRESS.sub('$ADDRESS', row).rstrip(' ') for row in p.screen()]
    return rows, None if ended else p.cursor()


def checkpoint_name(kind, marker):
    if kind == 'exit':
        return 'the end'
    return 'no ' + marker if kind == 'gone' else marker


def run_side(command, env, width, height, steps, reference=None):
    """Runs one side: its screens at the checkpoints, its exit code, the digit counts of its
    report addresses and, against reference, the other side's screens, the mismatches."""
    shots, mismatches, digits = [], [], set()
    with pane.recording_pane(command, width, height, env) as p:
        timeout = START_TIMEOUT_S
        for kind, arg in steps:
            if kind == 'keys':
                for key in arg:  # one send-keys each, as a person types them
                    p.keys(key)
            elif kind == 'text':
                p.text(arg)
            else:
                if kind == 'exit':
                    p.status(timeout)
                elif kind == 'gone':
                    p.wait_gone(arg, timeout)
                else:
                    p.wait_text(arg, timeout)
                ended = kind == 'exit'
                if reference:
                    want = reference[len(shots)]
                    try:
                        p.wait(lambda: seen(p, ended) == want, 'the Linux screen',
                               STEP_TIMEOUT_S)
                    except WaitFailed:
                        mismatches.append((checkpoint_name(kind, arg), want, seen(p, ended)))
                else:
                    p.wait_still(STEP_TIMEOUT_S)
                shots.append(seen(p, ended))
                digits |= {len(m.group(1)) for row in p.screen() for m in ADDRESS.finditer(row)}
            timeout = STEP_TIMEOUT_S
        return shots, p.exit_code(), digits, mismatches


def show(shot):
    rows, cursor = shot
    where = '\n  cursor at column %d, row %d' % cursor if cursor else ''
    return '\n'.join('  |%s|' % row for row in rows) + where


def check(name, launcher, exe, linux):
    width, height, want_code, steps = SCENARIOS[name]
    failures = []
    linux_shots, linux_code, _, _ = run_side([linux], None, width, height, steps)
    wine_cmd = ['wine', launcher, winerun.windows_path(exe)]
    _, wine_code, wine_digits, mismatches = run_side(
        wine_cmd, winerun.wine_environment(), width, height, steps, reference=linux_shots)
    for marker, want, got in mismatches:
        failures.append('%s, at %s:\n Linux\n%s\n Wine\n%s' % (name, marker, show(want), show(got)))
    for side, code in (('Linux', linux_code), ('Wine', wine_code)):
        if code != want_code:
            failures.append('%s: exit code %s on %s, not %d' % (name, code, side, want_code))
    if wine_digits - {8}:
        failures.append('%s: report addresses with %s digits under Wine' % (name, wine_digits))
    return failures


def checked(name, launcher, exe, linux):
    try:
        return check(name, launcher, exe, linux)
    except WaitFailed as e:
        return ['%s: %s' % (name, e)]


def main():
    launcher, exe, linux = sys.argv[1:4]
    names = sys.argv[4:] or list(SCENARIOS)
    skipped = [name for name in names if name in WINE_FAULTS]
    for name in skipped:
        print('%s: skipped, a fault of Wine: %s' % (name, WINE_FAULTS[name]))
    names = [name for name in names if name not in WINE_FAULTS]
    # Each scenario has panes of its own, so a few run at once.
    with concurrent.futures.ThreadPoolExecutor(PARALLEL_SCENARIOS) as pool:
        results = list(pool.map(lambda name: checked(name, launcher, exe, linux), names))
    failed = 0
    for failures in results:
        for f in failures:
            print(f)
        failed += 1 if failures else 0
    print('%d passed, %d failed, %d skipped' % (len(names) - failed, failed, len(skipped)))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
