#!/usr/bin/env python3
"""Optimisation benchmarks: weak constraints and aggregates in the search.

- minimum vertex cover of random graphs with 50 to 150 nodes (weak constraint per chosen node;
  qorvel finds and proves the optimum, then reports one optimal answer set: -n=1);
- an aggregate-heavy search: choose a subset of weighted items whose #sum of weights lies in a
  window and whose #count stays within a limit, in every group (first answer set).

Each instance runs under qorvel and clingo; the table shows wall time, peak memory and the time
ratio. An instance that a system refuses or does not finish within the timeout shows '-'.

    python3 bench/optimisation.py [--qorvel PATH] [--timeout SECONDS] [--quick]
"""
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchlib  # noqa: E402


def vertex_cover(nodes, degree, seed):
    facts = benchlib.random_graph_facts(nodes, degree, seed)
    ours = facts + ('in(X) v out(X) :- node(X).\n'
                    ':- edge(X,Y), out(X), out(Y).\n'
                    ':~ in(X). [1:1]\n')
    peer = facts + ('in(X) ; out(X) :- node(X).\n'
                    ':- edge(X,Y), out(X), out(Y).\n'
                    ':~ in(X). [1@1,X]\n')
    return ours, peer


def knapsack_groups(groups, items, seed):
    rng = random.Random(seed)
    facts = ''
    for g in range(groups):
        facts += f'group({g}).\n'
        for i in range(items):
            facts += f'item({g},{i},{rng.randrange(1, 50)}).\n'
    lo, hi, limit = 60, 80, items // 2
    ours = facts + ('take(G,I) v leave(G,I) :- item(G,I,W).\n'
                    'w(G,I,W) :- take(G,I), item(G,I,W).\n'
                    f':- group(G), #sum{{W,I : w(G,I,W)}} < {lo}.\n'
                    f':- group(G), #sum{{W,I : w(G,I,W)}} > {hi}.\n'
                    f':- group(G), #count{{I : take(G,I)}} > {limit}.\n')
    peer = facts + ('take(G,I) ; leave(G,I) :- item(G,I,W).\n'
                    'w(G,I,W) :- take(G,I), item(G,I,W).\n'
                    f':- group(G), #sum{{W,I : w(G,I,W)}} < {lo}.\n'
                    f':- group(G), #sum{{W,I : w(G,I,W)}} > {hi}.\n'
                    f':- group(G), #count{{I : take(G,I)}} > {limit}.\n')
    return ours, peer


def main():
    args, clingo, d = benchlib.search_benchmark_setup(timeout=120)
    instances = []
    sizes = [30, 50] if args.quick else [30, 50, 100, 150]
    for n in sizes:
        ours, peer = vertex_cover(n, 3, n)
        instances.append((f'vcover-{n}', ours, peer, ['-n=1'], []))
    for groups in ([5] if args.quick else [5, 20, 50]):
        ours, peer = knapsack_groups(groups, 12, groups)
        instances.append((f'agg-groups-{groups}x12', ours, peer, ['-n=1'], ['1']))
    rows = []
    for name, ours, peer, qargs, cargs in instances:
        qf = benchlib.write_instance(d, name + '.dl', ours)
        cf = benchlib.write_instance(d, name + '.lp', peer)
        # `timeout` ends the solver itself too (measure's own timeout only ends its probe).
        limit = ['timeout', str(args.timeout)]
        qs, qm, qrc, _ = benchlib.measure(limit + [args.qorvel, '-silent'] + qargs + [qf], args.timeout + 10)
        if qrc not in (0, None):  # refused or timed out
            qs = qm = None
        cs = cm = None
        if clingo:
            cs, cm, crc, _ = benchlib.measure(limit + [clingo, '--quiet=1'] + cargs + [cf], args.timeout + 10)
            if crc == 124:  # timed out
                cs = cm = None
        rows.append((name, qs, qm, cs, cm))
    benchlib.report(rows)


if __name__ == '__main__':
    main()
