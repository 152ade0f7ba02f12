"""The number text of the Windows build agrees with the Linux build: the developer tool realtext,
built for both, answers the reference requests (those the exact model is checked on) alike.

usage: realtext_test.py REALTEXT_EXE LINUX_REALTEXT COUNT SEED
"""
import os
import random
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'reference'))
import compare  # noqa: E402
import winerun  # noqa: E402


def requests(count, seed):
    rng = random.Random(seed)
    out = []
    for _ in range(count):
        if rng.random() < 0.7:
            out.append('str %s %d %d %d' % compare.random_str_request(rng))
        else:
            token = compare.random_token(rng)
            out.append('val ' + (token.hex().upper() if token else '-'))
    return out


def answers(command, lines, env=None):
    data = ('\n'.join(lines) + '\n').encode()
    out = subprocess.run(command, input=data, capture_output=True, check=True, env=env,
                         timeout=winerun.RUN_TIMEOUT_S).stdout
    return out.split(b'\n')


def main():
    exe, linux, count, seed = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    lines = requests(count, seed)
    # The Windows C library writes standard output in text mode: each line ends with CR LF.
    windows = [line.removesuffix(b'\r')
               for line in answers(winerun.windows_command(exe), lines, winerun.wine_environment())]
    linux_answers = answers([linux], lines)
    failures = [(r, w, l) for r, w, l in zip(lines, windows, linux_answers) if w != l]
    if len(windows) != len(linux_answers):
        failures.append(('answer count', len(windows), len(linux_answers)))
    for r, w, l in failures[:20]:
        print('%s\n  Wine  %r\n  Linux %r' % (r, w, l))
    print('%d passed, %d failed' % (count - len(failures), len(failures)))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
