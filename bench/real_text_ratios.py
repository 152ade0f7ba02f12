#!/usr/bin/env python3
"""Runs the number-text benchmark pinned to one core and prints, for every class and setting,
our time, the C library's time from the same run and their ratio (below 1: we are faster).

usage: real_text_ratios.py BENCH [--core N] [--repetitions N] [--min-time SECONDS] [--markdown]

Each pair is measured side by side; with repetitions the benchmarks run interleaved in random
order and the medians count, which evens out a shared machine's drift.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys

PAIRS = [('STR_REAL/dialogue', 'snprintf/dialogue', 'STR_REAL, the dialogue\'s settings',
          'STR_REAL, the dialogue\'s settings ("%4.4f")'),
         ('STR_REAL/exponent_sweep', 'snprintf/exponent_sweep', 'STR_REAL, exponent forms',
          'STR_REAL, 5 exponent forms ("%*.*e")'),
         ('STR_REAL/fixed_sweep', 'snprintf/fixed_sweep', 'STR_REAL, fixed forms',
          'STR_REAL, 18 fixed forms ("%*.*f")'),
         ('VAL_REAL', 'strtold', 'VAL_REAL', 'VAL_REAL (strtold)')]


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


def rows(medians):
    """(class index, label, pair, ours, theirs) for every pair measured."""
    for pair in PAIRS:
        ours, theirs = pair[0], pair[1]
        for name in (n for n in medians if n.startswith(ours + '/')):
            index = int(name.rsplit('/', 1)[1])
            baseline = medians.get('%s/%d' % (theirs, index))
            if baseline is not None:
                yield index, name, pair, medians[name], baseline


def ns(t):
    return '%.0f' % t if t >= 100 else '%.1f' % t


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('bench')
    parser.add_argument('--core', type=int, default=(os.cpu_count() or 1) - 1)
    parser.add_argument('--repetitions', type=int, default=5)
    parser.add_argument('--min-time', default='0.1')
    parser.add_argument('--markdown', action='store_true',
                        help='one row a class: ours / the C library\'s ns, and their ratio')
    args = parser.parse_args()
    medians, labels = run(args.bench, args.core, args.repetitions, args.min_time)
    measured = sorted(rows(medians), key=lambda r: (PAIRS.index(r[2]), r[0]))
    worst = max(ours / theirs for _, _, _, ours, theirs in measured)
    if args.markdown:
        print('| class | ' + ' | '.join(p[3] for p in PAIRS) + ' |')
        print('|---' * (len(PAIRS) + 1) + '|')
        for index in sorted({r[0] for r in measured}):
            cells = {r[2]: r for r in measured if r[0] == index}
            label = labels[next(iter(cells.values()))[1]]
            print('| %s | ' % label + ' | '.join(
                '%s / %s, %.2f' % (ns(cells[p][3]), ns(cells[p][4]), cells[p][3] / cells[p][4])
                if p in cells else '' for p in PAIRS) + ' |')
    else:
        print('%-28s %-32s %12s %12s %7s' % ('class', 'conversion', 'ours ns', 'C library ns',
                                             'ratio'))
        for _, name, pair, ours, theirs in measured:
            print('%-28s %-32s %12.1f %12.1f %7.2f' % (labels[name], pair[2], ours, theirs,
                                                      ours / theirs))
    print('highest ratio: %.2f (core %d, %d repetitions)' % (worst, args.core, args.repetitions))
    return 0


if __name__ == '__main__':
    sys.exit(main())
