#!/usr/bin/env python3
"""Cost of subsumption rewriting (-OS) against grounding, on generated programs
of growing size.

For each instance and size the script runs `qorvel -silent -instantiate` without
and with -OS (best of three runs each) and prints both wall times; it also
prints, from one `-stats++` run each, the time of the rewriting itself (its
timer under -OS) and the grounding time of the unreduced program (the
instantiation timer under -OS-), and their ratio. The instances:
  layered   rules over N/10 predicates p_i/2, each defined from the facts and from
            lower predicates, one rule in ten a copy of another with one more
            body literal (so -OS erases about N/10 rules)
  one-head  N rules `p(X) :- v(X), q_k(X, Y), ...` over one head predicate and one
            first body literal: every pair is a candidate, the worst case for the
            rewriting's index
Both run at N = 5000, 10000, 20000 and 40000 rules (scaled by --scale).

Usage: python3 bench/subsumption.py [--qorvel PATH] [--only NAME ...] [--scale F]
"""
import os
import random
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchlib  # noqa: E402

SIZES = (5000, 10000, 20000, 40000)


def facts(rng, nodes=20, edges=30):
    lines = [f'v({i}).' for i in range(nodes)]
    lines += [f'e({rng.randrange(nodes)},{rng.randrange(nodes)}).' for _ in range(edges)]
    return lines


def layered(n, seed=1):
    rng = random.Random(seed)
    preds = max(1, n // 10)
    lines = facts(rng)
    rules = []
    for k in range(n):
        i = k % preds
        if rules and rng.random() < 0.1:
            head, body = rng.choice(rules)
            rules.append((head, body + ['v(X)']))
            continue
        lower = f'p{rng.randrange(i)}' if i and rng.random() < 0.6 else 'e'
        body = ['e(X,Z)', f'{lower}(Z,Y)'] if rng.random() < 0.5 else [f'{lower}(X,Y)', 'v(Y)']
        if rng.random() < 0.3:
            body.append(f'not {lower}(Y,X)')
        rules.append((f'p{i}(X,Y)', body))
    lines += [f'{h} :- {", ".join(b)}.' for h, b in rules]
    return '\n'.join(lines) + '\n'


def one_head(n, seed=2):
    rng = random.Random(seed)
    kinds = max(1, n // 20)
    lines = facts(rng)
    lines += [f'q{k}({rng.randrange(20)},{rng.randrange(20)}).' for k in range(kinds)]
    for _ in range(n):
        body = ['v(X)', f'q{rng.randrange(kinds)}(X,Y)']
        if rng.random() < 0.5:
            body.append(f'q{rng.randrange(kinds)}(Y,Z)')
        lines.append(f'p(X) :- {", ".join(body)}.')
    return '\n'.join(lines) + '\n'


INSTANCES = {'layered': layered, 'one-head': one_head}


def best_of(cmd, runs, timeout):
    times = []
    for _ in range(runs):
        secs, _, rc, _ = benchlib.measure(cmd, timeout)
        if secs is None or rc != 0:
            return None
        times.append(secs)
    return min(times)


def timer(qorvel, option, path, label, timeout):
    """The value of one line of the statistics (`label`) in a run under `option`."""
    run = subprocess.run([qorvel, '-silent', '-stats++', '-n=1', option, path], stdin=subprocess.DEVNULL,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, timeout=timeout)
    m = re.search(re.escape(label) + r'\s*:\s*([0-9.]+)', run.stderr)
    return float(m.group(1)) if m else None


def main():
    args = benchlib.scaled_benchmark_args(__doc__)
    work = benchlib.tempdir()
    print(f"{'instance':10} {'rules':>6} {'ground s':>9} {'with -OS s':>11} {'-OS pass s':>11} "
          f"{'instantiation s':>16} {'pass/inst':>10}")
    for name, make in INSTANCES.items():
        if args.only and name not in args.only:
            continue
        for size in SIZES:
            n = int(size * args.scale)
            path = benchlib.write_instance(work, f'{name}-{n}.dl', make(n))
            base = [args.qorvel, '-silent', '-instantiate']
            plain = best_of(base + ['-OS-', path], 3, args.timeout)
            with_os = best_of(base + ['-OS', path], 3, args.timeout)
            if plain is None or with_os is None:
                print(f'{name:10} {n:6d} failed or timed out')
                continue
            rewriting = timer(args.qorvel, '-OS', path, 'SubsumptionChecking', args.timeout)
            grounding = timer(args.qorvel, '-OS-', path, 'Instantiation time', args.timeout)
            ratio = f'{rewriting / grounding:10.3f}' if rewriting is not None and grounding else f"{'-':>10}"
            print(f'{name:10} {n:6d} {plain:9.3f} {with_os:11.3f} {rewriting or 0:11.3f} {grounding or 0:16.3f} {ratio}')


if __name__ == '__main__':
    main()
