#!/usr/bin/env python3
"""Search benchmarks: the model generator on instances whose grounding is cheap and whose
search dominates: 3-colouring of random graphs (first answer set; 100 to 12 800 nodes), n-queens (first answer
set), Hamiltonian cycles (first answer set) and all answer sets of small colouring instances, both systems printing every one.
Each instance runs under qorvel and clingo; the table shows wall time, peak memory and the
time ratio. An instance that qorvel refuses or that times out shows '-'.

    python3 bench/search/run.py [--qorvel PATH] [--timeout SECONDS] [--quick]
"""
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import benchlib  # noqa: E402


def colouring(nodes, degree, seed):
    facts = benchlib.random_graph_facts(nodes, degree, seed)
    ours = facts + ('col(X,red) v col(X,green) v col(X,blue) :- node(X).\n'
                    ':- edge(X,Y), col(X,C), col(Y,C).\n')
    peer = facts + ('col(X,red) ; col(X,green) ; col(X,blue) :- node(X).\n'
                    ':- edge(X,Y), col(X,C), col(Y,C).\n')
    return ours, peer


def queens(n):
    facts = ''.join(f'row({i}).\n' for i in range(1, n + 1))
    rules = ('q(X,Y) :- row(X), row(Y), not nq(X,Y).\n'
             'nq(X,Y) :- row(X), row(Y), not q(X,Y).\n'
             ':- q(X,Y1), q(X,Y2), Y1 != Y2.\n'
             ':- q(X1,Y), q(X2,Y), X1 != X2.\n'
             ':- q(X1,Y1), q(X2,Y2), row(D), X2 = X1 + D, Y2 = Y1 + D.\n'
             ':- q(X1,Y1), q(X2,Y2), row(D), X2 = X1 + D, Y1 = Y2 + D.\n')
    ours = facts + rules + ''.join(f'has({i}) :- q({i},Y).\n:- not has({i}).\n'
                                   for i in range(1, n + 1))
    # Arithmetic needs an integer bound in our language; clingo has none.
    peer = ours
    ours = f'#maxint={2 * n}.\n' + ours
    return ours, peer


def hamiltonian(nodes, degree, seed):
    rng = random.Random(seed)
    perm = list(range(nodes))
    rng.shuffle(perm)
    arcs = {(perm[i], perm[(i + 1) % nodes]) for i in range(nodes)}  # a cycle exists
    while len(arcs) < nodes * degree:
        a, b = rng.randrange(nodes), rng.randrange(nodes)
        if a != b:
            arcs.add((a, b))
    facts = ''.join(f'node({i}).\n' for i in range(nodes))
    facts += ''.join(f'arc({a},{b}).\n' for a, b in sorted(arcs))
    facts += 'start(0).\n'
    rules = ('in(X,Y) :- arc(X,Y), not out(X,Y).\n'
             'out(X,Y) :- arc(X,Y), not in(X,Y).\n'
             ':- in(X,Y), in(X,Z), Y != Z.\n'
             ':- in(X,Y), in(Z,Y), X != Z.\n'
             'reached(X) :- start(X).\n'
             'reached(Y) :- reached(X), in(X,Y).\n'
             ':- node(X), not reached(X).\n')
    return facts + rules, facts + rules


def instances(quick):
    out = []
    for nodes in ([100] if quick else [100, 200, 300]):
        out.append((f'3col-{nodes}-n1', colouring(nodes, 4, nodes), ['-n=1'], ['1']))
    if not quick:
        # A larger random graph, average degree 4.4, near the colourability threshold.
        out.append(('3col-600-d4.4-n1', colouring(600, 4.4, 600), ['-n=1'], ['1']))
        # Large sparse graphs: every choice point looks ahead over the whole graph, so the
        # gap to clingo grows with the number of nodes.
        for nodes in (6400, 12800):
            out.append((f'3col-{nodes}-n1', colouring(nodes, 4, nodes), ['-n=1'], ['1']))
    for n in ([8] if quick else [8, 12, 16, 20, 24]):
        out.append((f'queens-{n}-n1', queens(n), ['-n=1'], ['1']))
    for nodes in ([10] if quick else [10, 20, 30]):
        out.append((f'ham-{nodes}-n1', hamiltonian(nodes, 3, nodes), ['-n=1'], ['1']))
    # Enumeration prints every answer set; from 18 nodes on clingo needs over a second.
    for nodes in ([12] if quick else [12, 16, 18]):
        out.append((f'3col-{nodes}-all', colouring(nodes, 2, nodes), ['-n=0'], ['0']))
    return out


def main():
    args, clingo, d = benchlib.search_benchmark_setup(timeout=300)
    rows = []
    for name, (ours, peer), qargs, cargs in instances(args.quick):
        qp = benchlib.write_instance(d, name + '.dl', ours)
        cp = benchlib.write_instance(d, name + '.lp', peer)
        qs, qm, qrc, _ = benchlib.measure([args.qorvel, '-silent'] + qargs + [qp], args.timeout)
        if qrc != 0:
            qs = qm = None
        cs = cm = None
        if clingo:
            # clingo prints its models too when all answer sets are enumerated (like with like).
            quiet = [] if cargs == ['0'] else ['-q']
            cs, cm, crc, _ = benchlib.measure([clingo] + quiet + cargs + [cp], args.timeout)
            if crc not in (0, 10, 20, 30):
                cs = cm = None
        rows.append((name, qs, qm, cs, cm))
    benchlib.report(rows)


if __name__ == '__main__':
    main()
