#!/usr/bin/env python3
"""Runs the number-text benchmark pinned to one core and prints, for every class and setting,
our time, the C library's time from the same run and their ratio (below 1: we are faster).

usage: real_text_ratios.py BENCH [--core N] [--repetitions N] [--min-time SECONDS]

Each pair is measured side by side; with repetitions the benchmarks run interleaved in random
order and the medians count, which evens out a shared machine's drift.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys

PAIRS = [('STR_REAL/dialogue', 'snprintf/dialogue', 'STR_REAL, the dialogue\'s settings'),
         ('STR_REAL/exponent_sweep', 'snprintf/exponent_sweep', 'STR_REAL, exponent forms'),
         ('STR_REAL/fixed_sweep', 'snprintf/fixed_sweep', 'STR_REAL, fixed forms'),
         ('VAL_REAL', 'strtold', 'VAL_REAL')]


def run(bench, core, repetitions, min_time):
    command = ['taskset', '-c', str(core), bench, '--benchmark_format=json',
               '--benchmark_min_time=%s' % min_time]
    if repetitions > 1:
        command += ['--benchmark_repetitions=%d' % repetitions,
                    '--benchmark_enable_random_interleaving=true',
                    '--benchmark_report_aggregates_only=false']
    result = json.loads(subprocess.run(command, check=True, capture_output=True, text=True).stdout)
    times, labels = {}, {}
    for b in result['benchmarks']:
        if b.get('run_type', 'iteration') != 'iteration':
            continue
        name = b['run_name'] if 'run_name' in b else b['name']
        times.setdefault(name, []).append(b['real_time'])
        labels[name] = b.get('label', '')
    return {n: statistics.median(t) for n, t in times.items()}, labels


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('bench')
    parser.add_argument('--core', type=int, default=(os.cpu_count() or 1) - 1)
    parser.add_argument('--repetitions', type=int, default=5)
    parser.add_argument('--min-time', default='0.1')
    args = parser.parse_args()
    medians, labels = run(args.bench, args.core, args.repetitions, args.min_time)
    print('%-28s %-32s %12s %12s %7s' % ('class', 'conversion', 'ours ns', 'C library ns', 'ratio'))
    worst = 0.0
    for ours, theirs, what in PAIRS:
        for name in sorted((n for n in medians if n.startswith(ours + '/')),
                           key=lambda n: int(n.rsplit('/', 1)[1])):
            index = name.rsplit('/', 1)[1]
            baseline = medians.get('%s/%s' % (theirs, index))
            if baseline is None:
                continue
            ratio = medians[name] / baseline
            worst = max(worst, ratio)
            print('%-28s %-32s %12.1f %12.1f %7.2f' % (labels[name], what, medians[name], baseline,
                                                      ratio))
    print('highest ratio: %.2f (core %d, %d repetitions)' % (worst, args.core, args.repetitions))
    return 0


if __name__ == '__main__':
    sys.exit(main())
