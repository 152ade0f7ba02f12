"""Keys typed at the console while standard output goes to a file: product.exe under Wine writes
the same bytes into the file, and ends with the same exit code, as the Linux build.

usage: console_input_test.py LAUNCHER_EXE PRODUCT_EXE LINUX_PRODUCT
"""
import os
import shlex
import sys
import tempfile

import winerun

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'terminal'))
sys.path.insert(0, os.path.join(HERE, '..', 'support'))
import pane  # noqa: E402
from dialogue_texts import PROMPT1_BYTES  # noqa: E402

START_TIMEOUT_S = 30
END_TIMEOUT_S = 10

# (what it shows, the lines typed); each run's file and exit code are compared, not restated.
CASES = [
    ('both numbers on one line', ['2 3', '']),
    ('each number on its own line', ['2', '3', '']),
    ('106: letters', ['abc']),
    ('205: the product beyond the double range', ['1e200 1e200']),
]


def run(command, env, lines, scratch):
    out_path = os.path.join(scratch, 'out')
    redirected = ['sh', '-c', '%s > %s' % (' '.join(shlex.quote(c) for c in command),
                                           shlex.quote(out_path))]

    def file_bytes():
        try:
            with open(out_path, 'rb') as f:
                return f.read()
        except FileNotFoundError:
            return b''

    with pane.recording_pane(redirected, 80, 24, env) as p:
        p.wait(lambda: file_bytes().startswith(PROMPT1_BYTES + b'\r\n'),
               'the first prompt in the file', START_TIMEOUT_S)
        for line in lines:
            if line:
                p.text(line)
            p.keys('Enter')
        code = p.status(END_TIMEOUT_S)
    return code, file_bytes()


def main():
    launcher, exe, linux = sys.argv[1:4]
    sides = {'Wine': (['wine', launcher, winerun.windows_path(exe)], winerun.wine_environment()),
             'Linux': ([linux], None)}
    failed = 0
    for what, lines in CASES:
        with tempfile.TemporaryDirectory() as scratch:
            runs = {name: run(command, env, lines, scratch)
                    for name, (command, env) in sides.items()}
        (wine_code, wine_out), (linux_code, linux_out) = runs['Wine'], runs['Linux']
        failures = []
        if wine_code != linux_code:
            failures.append('exit code %s under Wine, %s on Linux' % (wine_code, linux_code))
        if winerun.without_addresses(wine_out) != winerun.without_addresses(linux_out):
            failures.append('bytes differ\n  Wine  %r\n  Linux %r' % (wine_out, linux_out))
        for f in failures:
            print('%s: %s' % (what, f))
        failed += 1 if failures else 0
    print('%d passed, %d failed' % (len(CASES) - failed, failed))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
