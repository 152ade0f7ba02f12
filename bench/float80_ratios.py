#!/usr/bin/env python3
"""Runs the 80-bit unit benchmark pinned to one core and prints, for every operation, the
software unit's time (the system's value type in a build that forces it, and its arithmetic
alone), the x87's from the same run, the operations per second of each and their ratio.

usage: float80_ratios.py BENCH [--core N] [--repetitions N] [--min-time SECONDS]
"""
import sys

import pinned

OPERATIONS = ['multiply', 'divide', 'add', 'compare', 'load_double', 'store_double']


def main():
    args = pinned.parser().parse_args()
    median, _ = pinned.medians(args.bench, args.core, args.repetitions, args.min_time)
    print('%-14s %10s %10s %10s %14s %14s %7s' % ('operation', 'unit ns', 'core ns', 'x87 ns',
                                                  'unit ops/s', 'x87 ops/s', 'ratio'))
    for op in OPERATIONS:
        unit, core, x87 = (median['BM_%s_%s' % (k, op)] for k in ('unit', 'software', 'x87'))
        print('%-14s %10.2f %10.2f %10.2f %14.3g %14.3g %7.2f' % (op, unit, core, x87, 1e9 / unit,
                                                                  1e9 / x87, unit / x87))
    print('(ratio: the unit\'s time over the x87\'s; core %d, %d repetitions)' %
          (args.core, args.repetitions))
    return 0


if __name__ == '__main__':
    sys.exit(main())
