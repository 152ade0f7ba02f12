"""The terminal tests' scenarios on product.exe under Wine: the same keys, in panes of the same
size, must show the screens that those tests expect of the Linux build, and end the same way.
Tests of what only a POSIX terminal has, and keys that Wine's console decodes wrongly, are
skipped with their reason.

usage: terminal_scenarios_test.py LAUNCHER_EXE PRODUCT_EXE [unittest arguments]
"""
import os
import shlex
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'terminal'))
import terminal_test  # noqa: E402
import winerun  # noqa: E402

# Behaviour of the Linux build's terminal backend that a Windows console does not have. (The
# groups Signals and Charsets are POSIX only as a whole; on Windows Ctrl+C has a test of its own,
# ctrl_c_test.py.)
POSIX_ONLY = {
    'Screen.test_a_locale_that_is_not_utf8_shows_what_it_has':
        "the terminal's encoding from the locale; Wine's console encodes for its own",
    'Screen.test_a_terminal_without_a_size_is_measured': "the terminal's size from stty",
    'Screen.test_a_window_one_row_high_blanks_its_row_at_a_line_end':
        "the terminal's size from stty",
    'Redirects.test_input_from_the_terminal_output_to_a_file':
        'the terminal in its line mode, with its own echo, while the output goes elsewhere; a '
        'Windows console gives key events and no echo (pipes_test.py compares the bytes)',
}
# Faults of Wine 8.0's console, seen in the key events it delivers.
WINE_FAULTS = {
    'Dialogue.test_tab_is_typed_as_a_character_and_separates_the_numbers':
        "the console shows byte 9 as '?', not as the circle of a Windows console",
    'Screen.test_attributes_left_on_before_the_run_neither_leak_in_nor_out':
        'the console draws with the attributes the terminal had and never resets them',
    'Keys.test_esc_alone_erases_the_line': 'Esc arrives with the character 0 instead of 27',
    'Keys.test_alt_with_a_cursor_key_types_its_keypad_digits_code':
        "the console shows the bytes 1 to 6 as nothing and 9 as '?', not as a Windows "
        "console's symbols, and the default course of Ctrl+C ends with exit code 0",
    'Keys.test_keypad_enter_and_slash_in_application_mode':
        'ESC O M and ESC O o arrive as Alt+Shift+O and a letter',
}
# Rows of the editing keys' table, by the same measure.
WINE_FAULTY_KEYS = {
    'Home and End in their CSI, SS3, 1~ 4~ and 7~ 8~ forms':
        'ESC [1~, ESC [4~ arrive without key codes, ESC [7~ and ESC [8~ as a key of code 0',
    'sequences that form no known key are dropped whole':
        'an unknown sequence arrives as Alt+[ and its other bytes as typed keys',
    'Alt with a character of no key is ignored, and Backspace after it kept':
        'a character of no key arrives with scan code 0, so Alt makes the next key its code',
}

# Wine's console starts from a blank screen of its own and paints only the cells that differ
# from it, so text that the terminal showed before stays where the program writes blanks: the
# terminal is cleared before Wine starts. (The Linux build blanks the window in the terminal.)
CLEAR_TERMINAL = r"printf '\033[H\033[2J' > /dev/tty"



def product_command(scratch, launcher, exe):
    """A script that the terminal tests run as their program: product.exe under Wine."""
    path = os.path.join(scratch, 'product')
    env = ' '.join('%s=%s' % (k, shlex.quote(v)) for k, v in winerun.wine_environment().items()
                   if k in ('WINEPREFIX', *winerun.WINE_ENV))
    with open(path, 'w') as f:
        f.write('#!/bin/sh\n%s\nexport %s\nexec wine %s %s\n' % (
            CLEAR_TERMINAL, env, shlex.quote(launcher), shlex.quote(winerun.windows_path(exe))))
    os.chmod(path, 0o755)
    return path


def skip_for_windows():
    for reasons, kind in ((POSIX_ONLY, 'POSIX only'), (WINE_FAULTS, 'a fault of Wine')):
        for name, reason in reasons.items():
            cls, method = name.split('.')
            test_class = getattr(terminal_test, cls)
            setattr(test_class, method,
                    unittest.skip('%s: %s' % (kind, reason))(getattr(test_class, method)))
    keys = terminal_test.Keys
    for name, reason in WINE_FAULTY_KEYS.items():
        print('Keys row %r skipped, a fault of Wine: %s' % (name, reason))
    keys.CASES = [row for row in keys.CASES if row[0] not in WINE_FAULTY_KEYS]


def main():
    launcher, exe = sys.argv[1:3]
    with tempfile.TemporaryDirectory() as scratch:
        terminal_test.PRODUCT = product_command(scratch, launcher, exe)
        skip_for_windows()
        program = unittest.main(module=terminal_test, argv=[sys.argv[0], *sys.argv[3:]],
                                verbosity=2, exit=False)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == '__main__':
    sys.exit(main())
