"""The Windows package is a ZIP archive, the generator that the build's packaging names, that
holds bin/product.exe alone, below a folder named as the archive is; the program unpacked from it
runs the dialogue under Wine over a pipe.

usage: package_test.py CPACK CPACK_CONFIG SCRATCH_DIR
"""
import os
import re
import shutil
import subprocess
import sys
import zipfile

import winerun

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
from dialogue_texts import RESULT_BYTES  # noqa: E402

PROGRAM = 'bin/product.exe'
INPUT = b'2 3\n\n'
GENERATOR = re.compile(r'^set\(CPACK_GENERATOR "([^"]*)"\)$', re.M)
RESULT_LINE = RESULT_BYTES + b'6.0000\r\n'


def pack(cpack, config, scratch):
    """The archive that cpack -G ZIP makes in scratch."""
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    p = subprocess.run([cpack, '-G', 'ZIP', '--config', config, '-B', scratch],
                       capture_output=True, timeout=winerun.RUN_TIMEOUT_S)
    if p.returncode != 0:
        raise SystemExit('cpack failed:\n%s%s' % (p.stdout.decode(), p.stderr.decode()))
    archives = [name for name in os.listdir(scratch) if name.endswith('.zip')]
    if len(archives) != 1:
        raise SystemExit('expected one ZIP archive in %s, found %s' % (scratch, archives))
    return os.path.join(scratch, archives[0])


def main():
    cpack, config, scratch = sys.argv[1:4]
    with open(config) as f:
        generators = GENERATOR.findall(f.read())
    if generators != ['ZIP']:
        print('the packaging names the generators %s, not ZIP alone' % generators)
        return 1
    archive = pack(cpack, config, scratch)
    folder = os.path.basename(archive).removesuffix('.zip')
    with zipfile.ZipFile(archive) as z:
        files = [name for name in z.namelist() if not name.endswith('/')]
        if files != ['%s/%s' % (folder, PROGRAM)]:
            print('the archive holds %s, not %s below %s/ alone' % (files, PROGRAM, folder))
            return 1
        z.extractall(os.path.join(scratch, 'unpacked'))
    exe = os.path.join(scratch, 'unpacked', folder, PROGRAM)
    p = subprocess.run(winerun.windows_command(exe), input=INPUT, capture_output=True,
                       env=winerun.wine_environment(), timeout=winerun.RUN_TIMEOUT_S)
    checks = [('exit code 0', p.returncode == 0),
              ('the output ends with the result line', p.stdout.endswith(RESULT_LINE))]
    failed = [what for what, ok in checks if not ok]
    for what in failed:
        print('%s: no; the unpacked program wrote %r and ended with %d' %
              (what, p.stdout, p.returncode))
    print('%d passed, %d failed' % (len(checks) - len(failed), len(failed)))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
