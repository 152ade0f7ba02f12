"""Redirected runs: product.exe under Wine writes the same bytes and ends with the same exit code
as the Linux build, with standard input and output each a pipe or a file.

usage: pipes_test.py PRODUCT_EXE LINUX_PRODUCT
"""
import os
import subprocess
import sys
import tempfile

import winerun

# (what it shows, standard input); each run's bytes and exit code are compared, not restated.
CASES = [
    ('both numbers on one line', b'2 3\n\n'),
    ('each number on its own line', b'2\n3\n\n'),
    ('CR LF line ends', b'2\r\n3\r\n\r\n'),
    ('lone CRs end lines', b'2\r3\r\r'),
    ('tabs and empty lines before numbers', b'\n\t2\n\n \t3\n\n'),
    ('text after the second number is discarded', b'2 3 junk\n\n'),
    ('0.1 times 0.2', b'0.1 0.2\n\n'),
    ('tiny negative product', b'-0.00001 1\n\n'),
    ('21 integer digits', b'1e20 1\n\n'),
    ('exponent form', b'1e300 1.5\n\n'),
    ('first factor underflows to 0', b'1e-400 -5\n\n'),
    ('token longer than 255 bytes', b'1' * 300 + b'\n\n'),
    ('input ends after the first line', b'2\n'),
    ('106: letters', b'abc\n'),
    ('106: second number not a number', b'2\nx\n'),
    ('106: no input at all', b''),
    ('106: Ctrl-Z where a number starts', b'\x1a\n'),
    ('205: first factor beyond the double range', b'1e400 2\n\n'),
    ('205: second factor beyond the double range', b'2 1e400\n\n'),
    ('205: product beyond the double range', b'1e200 1e200\n\n'),
    ('205: exponent beyond the extended range', b'1e5000 1\n\n'),
]
EXPECTED_DIGITS = {'windows': 8, 'linux': 16}


def closed_pipe():
    read_end, write_end = os.pipe()
    os.close(read_end)
    return write_end


# Output that cannot be written: (what it shows, how standard output is opened).
UNWRITABLE = [
    ('a full device', lambda: os.open('/dev/full', os.O_WRONLY)),
    ('a pipe without a reader', closed_pipe),
]


def run_redirected(command, data, stdin_kind, stdout_kind, env, scratch):
    """Exit code and output of command with input data through a pipe or a file."""
    in_path = os.path.join(scratch, 'in')
    out_path = os.path.join(scratch, 'out')
    with open(in_path, 'wb') as f:
        f.write(data)
    with open(in_path, 'rb') as file_in, open(out_path, 'wb') as file_out:
        p = subprocess.Popen(command, stdin=file_in if stdin_kind == 'file' else subprocess.PIPE,
                             stdout=file_out if stdout_kind == 'file' else subprocess.PIPE,
                             stderr=subprocess.DEVNULL, env=env)
        out, _ = p.communicate(None if stdin_kind == 'file' else data,
                               timeout=winerun.RUN_TIMEOUT_S)
    if stdout_kind == 'file':
        with open(out_path, 'rb') as f:
            out = f.read()
    return p.returncode, out


def check_case(what, data, programs, scratch):
    failures = []
    for stdin_kind in ('pipe', 'file'):
        for stdout_kind in ('pipe', 'file'):
            runs = {name: run_redirected(command, data, stdin_kind, stdout_kind, env, scratch)
                    for name, (command, env) in programs.items()}
            label = '%s (input %s, output %s)' % (what, stdin_kind, stdout_kind)
            (win_code, win_out), (lin_code, lin_out) = runs['windows'], runs['linux']
            if win_code != lin_code:
                failures.append('%s: exit code %d under Wine, %d on Linux' %
                                (label, win_code, lin_code))
            if winerun.without_addresses(win_out) != winerun.without_addresses(lin_out):
                failures.append('%s: bytes differ\n  Wine  %r\n  Linux %r' %
                                (label, win_out, lin_out))
            for name, (_, out) in runs.items():
                digits = winerun.address_digits(out)
                if digits - {EXPECTED_DIGITS[name]}:
                    failures.append('%s: %s report addresses with %s digits' %
                                    (label, name, sorted(digits)))
    return failures


def check_unwritable(what, open_output, programs):
    codes = {}
    for name, (command, env) in programs.items():
        fd = open_output()
        try:
            codes[name] = subprocess.run(command, input=b'2 3\n\n', stdout=fd,
                                         stderr=subprocess.DEVNULL, env=env,
                                         timeout=winerun.RUN_TIMEOUT_S).returncode
        finally:
            os.close(fd)
    if codes['windows'] != codes['linux']:
        return ['output to %s: exit code %d under Wine, %d on Linux' %
                (what, codes['windows'], codes['linux'])]
    return []


def main():
    exe, linux = sys.argv[1], sys.argv[2]
    programs = {'windows': (winerun.windows_command(exe), winerun.wine_environment()),
                'linux': ([linux], None)}
    failed = 0
    with tempfile.TemporaryDirectory() as scratch:
        for what, data in CASES:
            failures = check_case(what, data, programs, scratch)
            for f in failures:
                print(f)
            failed += 1 if failures else 0
    for what, open_output in UNWRITABLE:
        failures = check_unwritable(what, open_output, programs)
        for f in failures:
            print(f)
        failed += 1 if failures else 0
    print('%d passed, %d failed' % (len(CASES) + len(UNWRITABLE) - failed, failed))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
