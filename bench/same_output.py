#!/usr/bin/env python3
"""Same output: a reference and a candidate qorvel binary must compute the same thing.

A speed change may make each step cheaper but must not change what is computed. This script
runs both binaries on the same programs under the same options and compares

- standard output byte for byte (answer sets in their order, costs, -instantiate output), and
- the counters of the -stats block on standard error (choice points first of all; timers and
  the build line are left out), which catch a changed choice sequence that happens to print
  the same answer sets.

Programs: the crosscheck generator's families (aspgen.py FAMILY SEED ours) and small
instances of the search, disjunctive and optimisation benchmarks, generated as those scripts
generate them. Every difference is printed; the exit status is 1 when there is one.

    python3 bench/same_output.py --reference /work/wt/qorvel-ref --candidate build/qorvel \\
        [--families all|F ...] [--seeds 1-30] [--args= --args=-OH- --args=-n=0] [--no-bench] [-j 3]

Each --args=SET is one option set (split at blanks; written with `=` because a set starts
with a dash); every program runs under every set. Without any: '', '-OH-' and '-n=0'.
"""
import argparse
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, 'search'))
import benchlib  # noqa: E402

ASPGEN = '/work/shared/tools/crosscheck/aspgen.py'
FAMILIES = ['ground', 'ground-disj', 'ground-weak', 'ground-neg', 'nonground', 'nonground-disj',
            'nonground-weak', 'nonground-agg', 'color', 'ham', 'strategic', 'vcover', 'closure',
            'queens']


def bench_programs():
    """(name, program text, options of the benchmark) of small benchmark instances."""
    import disjunctive
    import optimisation
    import importlib.util
    spec = importlib.util.spec_from_file_location('search_run', os.path.join(HERE, 'search', 'run.py'))
    search = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(search)
    out = []
    for nodes in (50, 100):
        out.append((f'3col-{nodes}-n1', search.colouring(nodes, 4, nodes)[0], ['-n=1']))
    out.append(('3col-200-n1', search.colouring(200, 4.4, 200)[0], ['-n=1']))
    for n in (6, 8, 10, 12):
        out.append((f'queens-{n}-n1', search.queens(n)[0], ['-n=1']))
    for nodes in (10, 15):
        out.append((f'ham-{nodes}-n1', search.hamiltonian(nodes, 3, nodes)[0], ['-n=1']))
    for nodes in (8, 10):
        out.append((f'3col-{nodes}-all', search.colouring(nodes, 2, nodes)[0], ['-n=0']))
    for n in (20, 30):
        text = disjunctive.strategic(n, seed=n)[0]
        out.append((f'strategic-{n}-first', text, ['-n=1']))
        out.append((f'strategic-{n}-all', text, ['-n=0']))
    for nx, ny, m in ((8, 8, 20), (10, 10, 30), (10, 10, 60)):
        out.append((f'2qbf-{nx}x{ny}-{m}', disjunctive.qbf(nx, ny, m, 1)[0], ['-n=1']))
    for n in (20, 30):
        out.append((f'vcover-{n}', optimisation.vertex_cover(n, 3, n)[0], ['-n=1']))
    out.append(('agg-groups-3x8', optimisation.knapsack_groups(3, 8, 3)[0], ['-n=1']))
    return out


def seed_range(text):
    a, _, b = text.partition('-')
    return range(int(a), int(b or a) + 1)


# -stats lines that carry times or the build, not counts.
VOLATILE = re.compile(r'time|Time|Timers|timer|build|benchmarks|further information|\(including')


def counters(stderr):
    return [line for line in stderr.decode(errors='replace').splitlines()
            if line.strip() and not VOLATILE.search(line)]


def run(binary, options, path, timeout):
    """(stdout, exit status, stats counters) of one run; stats from a second run with -stats."""
    try:
        plain = subprocess.run([binary] + options + [path], stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=timeout)
        stats = subprocess.run([binary, '-stats', '-silent'] + options + [path],
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None
    return plain.stdout, plain.returncode, counters(stats.stderr)


def compare(reference, candidate, name, options, path, timeout):
    """A list of difference descriptions (empty when the runs agree)."""
    ref = run(reference, options, path, timeout)
    cand = run(candidate, options, path, timeout)
    label = f'{name} [{" ".join(options) or "default"}]'
    if ref is None or cand is None:
        if ref is None and cand is None:
            return [f'{label}: both timed out (not compared)'], False
        return [f'{label}: timed out in the {"reference" if ref is None else "candidate"} only'], True
    diffs = []
    if ref[1] != cand[1]:
        diffs.append(f'{label}: exit status {ref[1]} (reference) != {cand[1]} (candidate)')
    if ref[0] != cand[0]:
        rl, cl = ref[0].splitlines(), cand[0].splitlines()
        first = next((i for i in range(min(len(rl), len(cl))) if rl[i] != cl[i]), min(len(rl), len(cl)))
        diffs.append(f'{label}: standard output differs from line {first + 1} '
                     f'({len(rl)} reference lines, {len(cl)} candidate lines)')
    if ref[2] != cand[2]:
        changed = [f'{a.strip()} -> {b.strip()}' for a, b in zip(ref[2], cand[2]) if a != b]
        if len(ref[2]) != len(cand[2]):
            changed.append(f'{len(ref[2])} stats lines -> {len(cand[2])}')
        diffs.append(f'{label}: -stats counters differ: ' + '; '.join(changed[:4]))
    return diffs, bool(diffs)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    ap.add_argument('--reference', required=True)
    ap.add_argument('--candidate', default=benchlib.DEFAULT_QORVEL)
    ap.add_argument('--families', nargs='*', default=['all'])
    ap.add_argument('--seeds', default='1-30')
    ap.add_argument('--args', action='append', default=None,
                    help='one option set; repeat for more (default: "", -OH-, -n=0)')
    ap.add_argument('--no-bench', action='store_true', help='leave the benchmark instances out')
    ap.add_argument('--bench-only', action='store_true', help='leave the families out')
    ap.add_argument('--timeout', type=float, default=60)
    ap.add_argument('-j', type=int, default=3)
    args = ap.parse_args()
    if args.args is None:
        args.args = ['', '-OH-', '-n=0']

    families = FAMILIES if args.families in ([], ['all']) else args.families
    work = tempfile.mkdtemp(prefix='qorvel-same-')
    jobs = []  # (name, path, base options)
    if not args.bench_only:
        for fam in families:
            for seed in seed_range(args.seeds):
                text = subprocess.run([sys.executable, ASPGEN, fam, str(seed), 'ours'],
                                      stdout=subprocess.PIPE, check=True).stdout.decode()
                path = benchlib.write_instance(work, f'{fam}-{seed}.dl', text)
                jobs.append((f'{fam}-{seed}', path, []))
    if not args.no_bench:
        for name, text, options in bench_programs():
            jobs.append((name, benchlib.write_instance(work, name + '.dl', text), options))

    tasks = []
    for name, path, base in jobs:
        for extra in args.args:
            # A benchmark instance keeps its own -n= (enumerating all answer sets of a
            # first-answer instance may not end).
            extra = extra.split()
            if any(o.startswith('-n=') for o in base):
                extra = [o for o in extra if not o.startswith('-n=')]
            options = base + extra
            tasks.append((name, options, path))
    failures = 0
    notes = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.j) as pool:
        futures = [pool.submit(compare, args.reference, args.candidate, n, o, p, args.timeout)
                   for n, o, p in tasks]
        for f in futures:
            lines, failed = f.result()
            for line in lines:
                print(line, flush=True)
            failures += failed
            notes += bool(lines) and not failed
    print(f'{len(jobs)} programs x {len(args.args)} option sets = {len(tasks)} comparisons, '
          f'{failures} with differences, {notes} not compared (both timed out)')
    sys.exit(1 if failures else 0)


if __name__ == '__main__':
    main()
