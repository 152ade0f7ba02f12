"""--help and --version of product.exe under Wine: the Linux build's answers with CR LF line
ends, on standard output, exit status 0.

usage: options_test.py PRODUCT_EXE LINUX_PRODUCT
"""
import subprocess
import sys

import winerun

OPTIONS = [['--help'], ['--version'], ['--vers'], ['one', '--help']]


def main():
    exe, linux = sys.argv[1:3]
    env = winerun.wine_environment()
    failures = 0
    for arguments in OPTIONS:
        expected = subprocess.run([linux, *arguments], capture_output=True,
                                  timeout=winerun.RUN_TIMEOUT_S).stdout.replace(b'\n', b'\r\n')
        code, output = winerun.run(winerun.windows_command(exe, *arguments), subprocess.DEVNULL,
                                   subprocess.PIPE, env)
        if code != 0 or output != expected:
            failures += 1
            print(f'{arguments}: exit status {code}, output {output!r}, expected {expected!r}')
    print(f'{len(OPTIONS) - failures} of {len(OPTIONS)} answers match the Linux build')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
