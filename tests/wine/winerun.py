"""Runs the Windows build under Wine and the Linux build the same way, for comparisons."""
import os
import re
import subprocess

WINE_ENV = {'WINEDEBUG': '-all', 'LC_ALL': 'ru_RU.UTF-8'}
RUN_TIMEOUT_S = 60

# Report addresses: 8 hexadecimal digits on the 32-bit build, 16 on the 64-bit one.
ADDRESS = re.compile(rb'\$([0-9A-F]{8}|[0-9A-F]{16})\r\n')


def wine_environment():
    if 'WINEPREFIX' not in os.environ:
        raise SystemExit('WINEPREFIX must name the Wine prefix of the tests')
    env = dict(os.environ)
    env.update(WINE_ENV)
    return env


def windows_path(path):
    """The path as a Windows program sees it, through Wine's drive Z:."""
    return 'Z:' + os.path.abspath(path).replace('/', '\\')


def windows_command(exe, *args):
    return ['wine', exe, *args]


def run(command, stdin, stdout, env=None):
    """Runs command with the given standard input and output (open files or PIPE).

    Returns the exit code and, for a pipe, the bytes written to standard output."""
    p = subprocess.run(command, stdin=stdin, stdout=stdout, stderr=subprocess.PIPE, env=env,
                       timeout=RUN_TIMEOUT_S)
    return p.returncode, p.stdout


def address_digits(output):
    """The digit counts of the report addresses in output."""
    return {len(m.group(1)) for m in ADDRESS.finditer(output)}


def without_addresses(output):
    """output with every report address replaced by a mark, so both builds compare."""
    return ADDRESS.sub(b'$ADDRESS\r\n', output)
