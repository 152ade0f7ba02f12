"""The floating-point environment of the Windows build under Wine: after start-up the x87
control word has the fields of 0x1332 and the SSE control register reads 0x1900; a real overflow
reaches the fault filter as STATUS_FLOAT_OVERFLOW and the run ends in the report of 205.

usage: fpu_test.py FPU_PROBE_EXE
"""
import re
import subprocess
import sys

import winerun

DEFAULT8087CW = 0x1332
# The control word's defined fields: the reserved bits read back as the processor likes (bit 6
# reads 1 on this machine's processor, natively too).
CONTROL_FIELDS = 0x1F3F
MXCSR = 0x1900
STATUS_FLOAT_OVERFLOW = 0xC0000091
OVERFLOW_ERROR = 205
REPORT = re.compile(rb'Runtime error 205 at \$([0-9A-F]{8})\r\n  \$\1\r\n  \$[0-9A-F]{8}\r\n\r\n$')


def main():
    p = subprocess.run(winerun.windows_command(sys.argv[1]), stdin=subprocess.DEVNULL,
                       capture_output=True, env=winerun.wine_environment(),
                       timeout=winerun.RUN_TIMEOUT_S)
    values = dict(re.findall(rb'^([a-z ]+) ([0-9a-f]+)\r$', p.stdout, re.M))
    checks = [
        ('control word fields',
         int(values.get(b'control word', b'0'), 16) & CONTROL_FIELDS == DEFAULT8087CW),
        ('SSE control register', int(values.get(b'mxcsr', b'0'), 16) == MXCSR),
        ('exception code at the filter',
         int(values.get(b'exception', b'0'), 16) == STATUS_FLOAT_OVERFLOW),
        ('report of 205 with 8-digit addresses', REPORT.search(p.stdout) is not None),
        ('exit code 205', p.returncode == OVERFLOW_ERROR),
    ]
    failed = [what for what, ok in checks if not ok]
    for what in failed:
        print('%s wrong; the probe wrote %r and ended with %d' % (what, p.stdout, p.returncode))
    print('%d passed, %d failed' % (len(checks) - len(failed), len(failed)))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
