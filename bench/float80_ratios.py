#!/usr/bin/env python3
"""Runs the 80-bit unit benchmark pinned to one core and prints, for every operation, the
software unit's time (the system's value type in a build that forces it, and its arithmetic
alone), the x87's from the same run, the operations per second of each and their ratio.

usage: float80_ratios.py BENCH [--core N] [--repetitions N] [--min-time SECONDS]
"""
import argparse
import json
import os
import statistics
import subprocess
import sys

OPERATIONS = ['multiply', 'divide', 'add', 'compare', 'load_double', 'store_double']


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('bench')
    parser.add_argument('--core', type=int, default=(os.cpu_count() or 1) - 1)
    parser.add_argument('--repetitions', type=int, default=5)
    parser.add_argument('--min-time', default='0.1')
    args = parser.parse_args()
    command = ['taskset', '-c', str(args.core), args.bench, '--benchmark_format=json',
               '--benchmark_min_time=%s' % args.min_time,
               '--benchmark_repetitions=%d' % args.repetitions,
               '--benchmark_enable_random_interleaving=true']
    result = json.loads(subprocess.run(command, check=True, capture_output=True, text=True).stdout)
    times = {}
    for b in result['benchmarks']:
        if b.get('run_type', 'iteration') == 'iteration':
            times.setdefault(b.get('run_name', b['name']), []).append(b['real_time'])
    median = {name: statistics.median(t) for name, t in times.items()}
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
