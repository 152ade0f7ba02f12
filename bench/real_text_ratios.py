#!/usr/bin/env python3
"""Runs the number-text benchmark pinned to one core and prints, for every class and setting,
our time, the standard library's (std::to_chars, std::from_chars<double>) and the C library's
(snprintf, strtold) from the same run, and the ratios of ours to each (below 1: we are faster).

usage: real_text_ratios.py BENCH [--core N] [--repetitions N] [--min-time SECONDS] [--markdown]

Each trio is measured side by side; with repetitions the benchmarks run interleaved in random
order and the medians count, which evens out a shared machine's drift.
"""
import sys

import pinned

# (ours, the standard library's, the C library's, the plain heading, the table's heading)
TRIOS = [('STR_REAL/dialogue', 'to_chars/dialogue', 'snprintf/dialogue',
          'STR_REAL, the dialogue\'s settings', 'STR_REAL (4, 4): to_chars, snprintf'),
         ('STR_REAL/exponent_sweep', 'to_chars/exponent_sweep', 'snprintf/exponent_sweep',
          'STR_REAL, exponent forms', 'STR_REAL, 5 exponent forms'),
         ('STR_REAL/fixed_sweep', 'to_chars/fixed_sweep', 'snprintf/fixed_sweep',
          'STR_REAL, fixed forms', 'STR_REAL, 18 fixed forms'),
         ('VAL_REAL', 'from_chars', 'strtold', 'VAL_REAL', 'VAL_REAL: from_chars, strtold')]


def rows(medians):
    """(class index, name, trio, ours, standard library or None, C library) for every trio."""
    for trio in TRIOS:
        ours, standard, c_library = trio[0], trio[1], trio[2]
        for name in (n for n in medians if n.startswith(ours + '/')):
            index = int(name.rsplit('/', 1)[1])
            c_time = medians.get('%s/%d' % (c_library, index))
            if c_time is not None:
                yield (index, name, trio, medians[name],
                       medians.get('%s/%d' % (standard, index)), c_time)


def ns(t):
    return '%.0f' % t if t >= 100 else '%.1f' % t


def cell(row):
    _, _, _, ours, standard, c_time = row
    text = ns(ours)
    if standard is not None:
        text += ' / %s (%.2f)' % (ns(standard), ours / standard)
    return text + ' / %s (%.2f)' % (ns(c_time), ours / c_time)


def main():
    parser = pinned.parser()
    parser.add_argument('--markdown', action='store_true',
                        help='one row a class: ours / the C library\'s ns, and their ratio')
    args = parser.parse_args()
    medians, labels = pinned.medians(args.bench, args.core, args.repetitions, args.min_time)
    measured = sorted(rows(medians), key=lambda r: (TRIOS.index(r[2]), r[0]))
    if args.markdown:
        print('| class | ' + ' | '.join(t[4] for t in TRIOS) + ' |')
        print('|---' * (len(TRIOS) + 1) + '|')
        for index in sorted({r[0] for r in measured}):
            cells = {r[2]: r for r in measured if r[0] == index}
            label = labels[next(iter(cells.values()))[1]]
            print('| %s | ' % label + ' | '.join(
                cell(cells[t]) if t in cells else '' for t in TRIOS) + ' |')
    else:
        print('%-34s %-30s %10s %10s %6s %10s %6s' % (
            'class', 'conversion', 'ours ns', 'std ns', 'ratio', 'C lib ns', 'ratio'))
        for _, name, trio, ours, standard, c_time in measured:
            std_cells = ('%10.1f %6.2f' % (standard, ours / standard) if standard is not None
                         else '%10s %6s' % ('', ''))
            print('%-34s %-30s %10.1f %s %10.1f %6.2f' % (
                labels[name], trio[3], ours, std_cells, c_time, ours / c_time))
    worst_std = max(r[3] / r[4] for r in measured if r[4] is not None)
    worst_c = max(r[3] / r[5] for r in measured)
    print('highest ratio: %.2f to the standard library, %.2f to the C library (core %d, '
          '%d repetitions)' % (worst_std, worst_c, args.core, args.repetitions))
    return 0


if __name__ == '__main__':
    sys.exit(main())
