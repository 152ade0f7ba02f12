"""Ctrl+C while product.exe waits for a key, with the console's output code page switched to the
ANSI one: the process ends and the console has its start-up code page (866) again.

usage: ctrl_c_test.py LAUNCHER_EXE PRODUCT_EXE
"""
import os
import sys
import tempfile

import winerun

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'terminal'))
import pane  # noqa: E402

START_TIMEOUT_S = 30
END_TIMEOUT_S = 10
CONSOLE_CODE_PAGE = '866'  # what LC_ALL=ru_RU.UTF-8 gives Wine's console


def main():
    launcher, exe = sys.argv[1:3]
    with tempfile.TemporaryDirectory() as scratch:
        code_page_file = os.path.join(scratch, 'code-page')
        command = ['wine', launcher, '-cp', winerun.windows_path(code_page_file),
                   winerun.windows_path(exe)]
        with pane.recording_pane(command, 80, 24, winerun.wine_environment()) as p:
            p.wait_text('1-', START_TIMEOUT_S)
            p.keys('C-c')
            # Wine's default course ends the process with exit code 0; Windows ends it with
            # STATUS_CONTROL_C_EXIT. Either way it must end.
            p.status(END_TIMEOUT_S)
        with open(code_page_file) as f:
            code_page = f.read().strip()
    if code_page != CONSOLE_CODE_PAGE:
        print('output code page %s after Ctrl+C, not %s' % (code_page, CONSOLE_CODE_PAGE))
        print('0 passed, 1 failed')
        return 1
    print('1 passed, 0 failed')
    return 0


if __name__ == '__main__':
    sys.exit(main())
