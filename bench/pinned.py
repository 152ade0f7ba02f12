"""A Google Benchmark program run pinned to one core, its repetitions interleaved in random order,
read back as the median time of each benchmark: what the ratio scripts share."""
import argparse
import json
import os
import statistics
import subprocess


def parser(usage=None):
    """The options every ratio script takes: the benchmark program, the core, the repetitions."""
    p = argparse.ArgumentParser(usage=usage)
    p.add_argument('bench')
    p.add_argument('--core', type=int, default=(os.cpu_count() or 1) - 1)
    p.add_argument('--repetitions', type=int, default=5)
    p.add_argument('--min-time', default='0.1')
    return p


def medians(bench, core, repetitions, min_time):
    """({name: median ns}, {name: label}) of one run; with repetitions the benchmarks run
    interleaved in random order, which evens out a shared machine's drift."""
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
        name = b.get('run_name', b['name'])
        times.setdefault(name, []).append(b['real_time'])
        labels[name] = b.get('label', '')
    return {n: statistics.median(t) for n, t in times.items()}, labels
