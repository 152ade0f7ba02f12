"""An independent model of the number text, in exact rational arithmetic.

Every arithmetic step is computed exactly and then rounded to a 64-bit significand (to nearest,
ties to even, with the extended format's subnormals and overflow), the way the x87 unit does it
at extended precision. The texts and values it gives are compared with build/tools/realtext.
"""
from fractions import Fraction
import math

EMIN = -16382          # exponent of the smallest normal extended value
QUANTUM_EXP = EMIN - 63  # exponent of the smallest subnormal
MAX_FINITE = (Fraction(2**64 - 1) * Fraction(2) ** (16383 - 63))


class Overflow(Exception):
    pass


def rnd(x):
    """x rounded to the extended format; Overflow when it lies beyond the largest finite."""
    if x == 0:
        return Fraction(0)
    n, d = abs(x.numerator), x.denominator
    e = n.bit_length() - d.bit_length()  # now 2^e <= n/d < 2^(e+2)
    if (n >> e if e >= 0 else n << -e) >= 2 * d:
        e += 1
    if (n >> e if e >= 0 else n << -e) < d and (e < 0 or n < d << e):
        e -= 1
    q_exp = max(e - 63, QUANTUM_EXP)
    num, den = (n, d << q_exp) if q_exp >= 0 else (n << -q_exp, d)
    m, r = divmod(num, den)
    if 2 * r > den or (2 * r == den and m & 1):
        m += 1
    r = Fraction(m << q_exp) if q_exp >= 0 else Fraction(m, 1 << -q_exp)
    if r > MAX_FINITE:
        raise Overflow()
    return r if x > 0 else -r


def from_hex20(h):
    se = int(h[:4], 16)
    m = int(h[4:], 16)
    return se, m


def to_hex20(v):
    """The extended image of a finite rational that is already exactly representable."""
    sign = 0x8000 if v < 0 else 0
    a = abs(v)
    if a == 0:
        return '%04X%016X' % (sign, 0)
    e = a.numerator.bit_length() - a.denominator.bit_length()
    if Fraction(2) ** e > a:
        e -= 1
    elif Fraction(2) ** (e + 1) <= a:
        e += 1
    if e < EMIN:
        m = a / Fraction(2) ** QUANTUM_EXP
        return '%04X%016X' % (sign, int(m))
    m = a / Fraction(2) ** (e - 63)
    return '%04X%016X' % (sign | (e + 16383), int(m))


def value_of(se, m):
    exp = se & 0x7FFF
    if exp == 0:
        return Fraction(m) * Fraction(2) ** QUANTUM_EXP
    return Fraction(m) * Fraction(2) ** (exp - 16383 - 63)


def extended(stored):
    """A value from its ten stored bytes (significand low byte first)."""
    m = int.from_bytes(bytes(stored[:8]), 'little')
    se = int.from_bytes(bytes(stored[8:]), 'little')
    return value_of(se, m)


HALF = extended([0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0x3F])
TEN = extended([0, 0, 0, 0, 0, 0, 0, 0xA0, 0x02, 0x40])
TENTH = extended([0xCD, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xFB, 0x3F])
CORR_SINGLE = extended([0x5A, 0x53, 0xCB, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0xE7, 0x3F])
CORR_DOUBLE = extended([0x5B, 0x48, 0x4D, 0x0C, 0, 0, 0, 0x80, 0xCB, 0x3F])
CORR_EXT = extended([0xCE, 0xA1, 0x59, 0x07, 0, 0, 0, 0x80, 0xC0, 0x3F])

# maximum length, minimum length, exponent length, correction
TYPES = [(16, 8, 4, CORR_SINGLE), (22, 9, 5, CORR_DOUBLE), (25, 10, 6, CORR_EXT),
         (23, 10, 6, CORR_DOUBLE), (25, 10, 0, CORR_EXT), (25, 10, 6, CORR_EXT)]


def int_of(x):
    return Fraction(math.trunc(x))


def trunc64(x):
    t = math.trunc(x)
    return t if -2**63 <= t < 2**63 else -2**63


def digit_char(d):
    return (48 + d) % 256


def str_real(hex20, width, decimals, realtype):
    se, m = from_hex20(hex20)
    maxlen, minlen, explen, corr = TYPES[realtype]
    if width == -32767:
        width = maxlen
    sign = bool(se & 0x8000)
    if se & 0x7FFF == 0x7FFF:
        text = bytearray((b'-Inf' if sign else b'+Inf') if m & (2**63 - 1) == 0 else b'Nan')
        return pad(text, width)
    if se & 0x7FFF != 0 and m >> 63 == 0:
        return b'fault 207'  # an unnormal is no operand: comparing it is an invalid operation
    value = value_of(se, m)
    budget = maxlen - explen - 2
    if decimals > budget:
        decimals = budget
    if decimals < 0:
        if 0 <= width < minlen:
            width = minlen
        if 0 < width < maxlen:
            budget = width - explen - 2
    buf = bytearray(b' 0') + bytearray(300)  # 1-based positions: buf[p - 1]
    st = {'last': 2, 'budget': budget, 'exp': 0}

    def get(p):
        return buf[p - 1]

    def setb(p, c):
        buf[p - 1] = c % 256

    def roundstr(p):
        carry = 1
        while True:
            setb(p, get(p) + carry)
            carry = 0
            if get(p) > 57:
                setb(p, 48)
                carry = 1
            p -= 1
            if carry == 0:
                break

    def put(d):
        st['last'] += 1
        setb(st['last'], digit_char(d))
        if get(st['last']) > 57:
            setb(st['last'], get(st['last']) - 10)
            roundstr(st['last'] - 1)

    one_minus = rnd(1 - corr)
    # integer digits
    ring = [None] * 19
    q, n, index, wrapped = value, 0, 0, False
    while q > one_minus:
        n += 1
        index += 1
        if index > 18:
            index, wrapped = 1, True
        ring[index] = q
        q = rnd(q / TEN)
    if n > 0:
        st['exp'] = n - 1
        stop = 1 if index + 1 == 19 else index + 1
        prev = Fraction(0)
        while True:
            if st['budget'] > 0:
                d = trunc64(rnd(ring[index] - prev))
                st['budget'] -= 1
                put(d)
            prev = rnd(int_of(ring[index]) * TEN)
            index -= 1
            if index == 0:
                index = 18
            if (wrapped and index == stop) or (not wrapped and index == 18) or st['budget'] == 0:
                break
        if not (not wrapped and index == 18):
            st['budget'] = -1
            if int_of(rnd(rnd(ring[index] - prev) + corr)) >= 5:
                roundstr(st['last'])
    # fraction digits
    if value > one_minus:
        value = value - int_of(value)
    if decimals >= 0 and st['budget'] > decimals:
        st['budget'] = decimals
    if st['last'] == 2 and value != 0:
        tenth_minus = rnd(TENTH - corr)
        while value < tenth_minus:
            value = rnd(value * TEN)
            st['exp'] -= 1
            if decimals >= 0:
                st['budget'] -= 1
        st['exp'] -= 1
    if st['budget'] >= 0:
        factor = Fraction(1)
        for _ in range(st['budget']):
            factor = rnd(factor * TEN)
        addend = rnd(HALF / factor)
        value = rnd(value + corr)
        if not value < addend:
            value = rnd(value + addend)
        if int_of(value) == 1:
            roundstr(st['last'])
            value = value - int_of(value)
            if decimals < 0:
                st['budget'] -= 1
                if st['budget'] == 0:
                    st['last'] += 1
                    setb(st['last'], 48)
        for _ in range(st['budget']):
            if value >= 1:
                value = value - int_of(value)
            value = rnd(value * TEN)
            st['last'] += 1
            setb(st['last'], digit_char(trunc64(value)))
            if get(st['last']) > 57:
                setb(st['last'], get(st['last']) - 10)
                roundstr(st['last'] - 1)
    text = bytearray(buf[:st['last']])
    exponent = st['exp']
    if text[1] == 48:
        del text[1]
    else:
        exponent += 1
    if sign:
        text[0] = ord('-')
    if decimals >= 0 and exponent <= 35:
        if not sign:
            del text[0]
            p = 2
        else:
            p = 3
        if exponent >= 0:
            if len(text) < p + exponent + decimals - 1:
                text += b'0' * min(p + exponent + decimals - len(text), 40)
            insert(text, b'.', p + exponent)
        else:
            insert(text, b'0' * min(-exponent, 40), p - 1)
            insert(text, b'.', p)
        point = text.index(b'.') + 1
        wanted = point + decimals if decimals > 0 else point - 1
        text += b'0' * max(0, wanted - len(text))  # only past a cut run of zeros
        del text[wanted:]
    else:
        insert(text, b'.', 3)
        digits = str(abs(exponent)).encode()
        digits = b'0' * max(0, explen - 2 - len(digits)) + digits
        text += b'E' + (b'-' if exponent < 0 else b'+') + digits
    return pad(text, width)


def insert(text, piece, position):
    position = max(1, min(position, len(text) + 1))
    text[position - 1:position - 1] = piece
    del text[255:]


def pad(text, width):
    if len(text) < width:
        text[0:0] = b' ' * min(width - len(text), 255 - len(text))
    return bytes(text[:255])


def val_real(token):
    """(hex20, position), or 'fault 205' when the scaling overflows."""
    n = len(token)
    pos, v, e = 1, Fraction(0), 0
    negative = negexp = seen = False

    def at(p):
        return token[p - 1]

    def digit(p):
        return 48 <= at(p) <= 57

    while pos <= n and at(pos) in (32, 9):
        pos += 1
    if pos <= n and at(pos) in (43, 45):
        negative = at(pos) == 45
        pos += 1
    while pos <= n and digit(pos):
        v = rnd(rnd(v * TEN) + (at(pos) - 48))
        seen = True
        pos += 1
    if pos <= n and at(pos) == 46:
        pos += 1
        factor = Fraction(1)
        while pos <= n and digit(pos):
            v = rnd(rnd(v * TEN) + (at(pos) - 48))
            factor = rnd(factor * TEN)
            seen = True
            pos += 1
        v = rnd(v / factor)
    if not seen:
        return to_hex20(Fraction(0)), pos
    if pos <= n and at(pos) in (69, 101):
        pos += 1
        if pos <= n and at(pos) in (43, 45):
            negexp = at(pos) == 45
            pos += 1
        if pos > n or not digit(pos):
            return to_hex20(Fraction(0)), pos
        while pos <= n and digit(pos):
            e = min(e * 10 + at(pos) - 48, 2**31 - 1)
            pos += 1
    try:
        def scale(v, e):
            factor = Fraction(1)
            for _ in range(min(e, 4933)):
                factor = rnd(factor * TEN)
            return rnd(v / factor) if negexp else rnd(v * factor)
        if e > 4930:
            v = scale(v, 4930)
            e -= 4930
        v = scale(v, e)
    except Overflow:
        return 'fault 205'
    if pos <= n:
        return to_hex20(Fraction(0)), pos
    if v == 0 and negative:  # minus zero, also when a negative value underflows
        return '8000%016X' % 0, 0
    return to_hex20(-v if negative else v), 0
