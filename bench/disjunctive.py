#!/usr/bin/env python3
"""Disjunctive programs with head cycles: qorvel against clingo.

Two families, both of which need the SAT-based stability check for every candidate:

- strategic companies with 50 to 200 companies: every product is made by two companies
  (a disjunctive rule) and some companies are controlled by three others (a rule that closes
  head cycles); the first answer set and, for 50 and 60 companies, all of them (both systems
  printing every answer set);
- 2QBF by saturation: exists X forall Y of a random 3-DNF, one answer set when the formula
  holds, none when it fails; true and false instances of growing size.

Usage: python3 bench/disjunctive.py [--qorvel PATH] [--quick] [--timeout S]
"""
import argparse
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchlib  # noqa: E402


def strategic(n, seed):
    """Strategic companies: n companies, 2n products, n/3 control rules (three controllers)."""
    rng = random.Random(seed)
    facts = []
    for p in range(2 * n):
        x, y = rng.sample(range(n), 2)
        facts.append(f'prod(p{p},c{x},c{y}).')
    for w in rng.sample(range(n), n // 3):
        x, y, z = rng.sample([c for c in range(n) if c != w], 3)
        facts.append(f'contr(c{w},c{x},c{y},c{z}).')
    rules = ['strat(X) {} strat(Y) :- prod(P,X,Y).',
             'strat(W) :- contr(W,X,Y,Z), strat(X), strat(Y), strat(Z).']
    ours = '\n'.join(facts + [r.format('v') for r in rules]) + '\n'
    peer = '\n'.join(facts + [r.format('|') for r in rules]) + '\n'
    return ours, peer


def qbf(nx, ny, terms, seed):
    """exists x1..nx forall y1..ny: a disjunction of `terms` random conjunctions, each of one
    x literal and three y literals. Few terms give false formulas (every x is refuted), many
    give true ones."""
    rng = random.Random(seed)
    lines = [f'xt{i} {{}} xf{i}.' for i in range(nx)] + [f'yt{j} {{}} yf{j}.' for j in range(ny)]
    for _ in range(terms):
        body = [f'x{rng.choice("tf")}{rng.randrange(nx)}']
        body += [f'y{rng.choice("tf")}{j}' for j in rng.sample(range(ny), 3)]
        lines.append('w :- ' + ', '.join(body) + '.')
    for j in range(ny):
        lines.append(f'yt{j} :- w.')
        lines.append(f'yf{j} :- w.')
    lines.append(':- not w.')
    text = '\n'.join(lines) + '\n'
    return text.replace('{}', 'v'), text.replace('{}', '|')


def run_pair(qorvel, clingo, directory, name, ours, peer, models, timeout):
    q_path = benchlib.write_instance(directory, name + '.dl', ours)
    c_path = benchlib.write_instance(directory, name + '.lp', peer)
    q_args = [qorvel, '-silent'] + ([f'-n={models}'] if models else []) + [q_path]
    # clingo prints its models too, as qorvel does, so that enumeration compares like with like.
    c_args = [clingo, f'-n{models}', c_path]
    qs, qm, qrc, _ = benchlib.measure(q_args, timeout)
    cs, cm, crc, _ = (None, None, None, b'') if not clingo else benchlib.measure(c_args, timeout)
    if qrc not in (None, 0):
        print(f'# {name}: qorvel exit status {qrc}', file=sys.stderr)
    return (name, qs, qm, cs, cm)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--qorvel', default=benchlib.DEFAULT_QORVEL)
    ap.add_argument('--quick', action='store_true', help='the smaller instances only')
    ap.add_argument('--timeout', type=float, default=300)
    args = ap.parse_args()
    clingo = benchlib.ensure_clingo()
    if not clingo:
        print('# clingo not found: qorvel figures only', file=sys.stderr)
    directory = benchlib.tempdir()
    rows = []
    sizes = [50, 100] if args.quick else [50, 60, 100, 150, 200]
    for n in sizes:
        ours, peer = strategic(n, seed=n)
        rows.append(run_pair(args.qorvel, clingo, directory, f'strategic-{n}-first', ours, peer, 1,
                             args.timeout))
        if n <= 60:
            rows.append(run_pair(args.qorvel, clingo, directory, f'strategic-{n}-all', ours, peer, 0,
                                 args.timeout))
    shapes = [(10, 10, 30), (10, 10, 60)]
    if not args.quick:
        shapes += [(14, 14, 50), (14, 14, 100), (18, 18, 70), (18, 18, 140), (22, 22, 90), (22, 22, 170)]
    for nx, ny, m in shapes:
        for seed in (1, 2):
            ours, peer = qbf(nx, ny, m, seed)
            rows.append(run_pair(args.qorvel, clingo, directory, f'2qbf-{nx}x{ny}-{m}-s{seed}', ours,
                                 peer, 1, args.timeout))
    benchlib.report(rows)


if __name__ == '__main__':
    main()
