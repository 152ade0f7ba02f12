"""Compares build/tools/realtext with the exact model in real_text.py on random requests.

usage: compare.py REALTEXT [COUNT] [SEED]
"""
import random
import struct
import subprocess
import sys

import real_text


def widened(x):
    """The extended image of a double, as HEX20."""
    b = struct.unpack('<Q', struct.pack('<d', x))[0]
    sign, exp, frac = b >> 63, (b >> 52) & 0x7FF, b & ((1 << 52) - 1)
    if exp == 0x7FF:
        return '%04X%016X' % ((sign << 15) | 0x7FFF, (1 << 63) | (frac << 11))
    if exp == 0:
        if frac == 0:
            return '%04X%016X' % (sign << 15, 0)
        shift = 52 - frac.bit_length() + 1
        return '%04X%016X' % ((sign << 15) | (1 - 1023 - shift + 16383), (frac << (11 + shift)))
    return '%04X%016X' % ((sign << 15) | (exp - 1023 + 16383), (1 << 63) | (frac << 11))


def random_extended(rng, exponent_span):
    se = (rng.getrandbits(1) << 15) | (16383 + rng.randint(-exponent_span, exponent_span))
    m = (1 << 63) | rng.getrandbits(63)
    return '%04X%016X' % (se, m)


def random_str_request(rng):
    kind = rng.random()
    if kind < 0.4:   # the dialogue's settings, on doubles of every size
        x = rng.choice([rng.uniform(-1, 1), rng.uniform(-1e6, 1e6), rng.uniform(0, 10)]) * \
            10.0 ** rng.randint(-20, 40)
        return widened(x), 4, 4, 1
    if kind < 0.5:
        return widened(struct.unpack('<d', struct.pack('<Q', rng.getrandbits(64)))[0]), 4, 4, 1
    if kind < 0.55:  # the awkward corners of the format
        hex20 = rng.choice(['0000%016X' % rng.getrandbits(63), '0000%016X' % ((1 << 63) | rng.getrandbits(63)),
                            '7FFF8000000000000000', 'FFFFC000000000000001', '7FFF0000000000000000',
                            random_extended(rng, 16382), '3FFF8CCB295E9E1B009A',
                            '%04X%016X' % (rng.randint(1, 0xFFFE), rng.getrandbits(63))])
    else:
        hex20 = random_extended(rng, rng.choice([10, 70, 200, 1300]))
    width = rng.choice([-32767, 0, 4, rng.randint(-40, 60), rng.randint(250, 400)])
    decimals = rng.choice([-1, 0, 4, rng.randint(-5, 25)])
    return hex20, width, decimals, rng.randrange(6)


def random_token(rng):
    part = lambda n: ''.join(rng.choice('0123456789') for _ in range(n))
    t = rng.choice(['', ' ', '\t', '  ']) + rng.choice(['', '+', '-'])
    t += part(rng.randint(0, 25))
    if rng.random() < 0.6:
        t += '.' + part(rng.randint(0, 25))
    if rng.random() < 0.5:
        t += rng.choice('eE') + rng.choice(['', '+', '-']) + part(rng.randint(0, 4))
    if rng.random() < 0.1:
        t += rng.choice(['x', ' ', '.', 'e', '1e2'])
    if rng.random() < 0.05:
        t = ''.join(rng.choice('0123456789.eE+- x') for _ in range(rng.randint(0, 12)))
    return t.encode()[:255]


# Lines that are no request; each still gets its one answer, so the answers stay in step.
MALFORMED = [
    (b'val 31\x00 32', b'error a line must not hold a NUL byte'),
    (b'\x00', b'error a line must not hold a NUL byte'),
    (b'str ' + b'0' * 5000, b'error line too long'),
]


def main():
    realtext = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 3000
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    requests, expected = [], []
    for _ in range(count):
        if rng.random() < 0.02:
            request, answer = rng.choice(MALFORMED)
            requests.append(request)
            expected.append(answer)
        elif rng.random() < 0.7:
            hex20, width, decimals, rtype = random_str_request(rng)
            requests.append(b'str %s %d %d %d' % (hex20.encode(), width, decimals, rtype))
            expected.append(real_text.str_real(hex20, width, decimals, rtype))
        else:
            token = random_token(rng)
            requests.append(b'val ' + (token.hex().upper().encode() if token else b'-'))
            answer = real_text.val_real(token)
            expected.append((answer if isinstance(answer, str) else '%s %d' % answer).encode())
    out = subprocess.run([realtext], input=b'\n'.join(requests) + b'\n',
                         capture_output=True, check=True).stdout.split(b'\n')
    out += [b'(no answer)'] * (len(requests) - len(out))
    failures = [(r, e, g) for r, e, g in zip(requests, expected, out) if e != g]
    for r, e, g in failures[:20]:
        print('%r\n  expected %r\n  got      %r' % (r[:80], e, g))
    print('%d passed, %d failed' % (count - len(failures), len(failures)))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
