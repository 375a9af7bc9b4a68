#!/usr/bin/env python3
"""Planning benchmarks: the blocks world with 8 and 10 blocks, and secure
plans for the bomb in the toilet with 6 and 10 packages.

qorvel runs the action description of tests/planning/blocks.plan (one move at
a time) under -FPopt -n=1 at the optimal plan length; clingo runs the same
domain written directly as a rule program with the time steps as an argument.
Instances: a tower turned upside down (n moves, all necessary), and two towers
of n/2 blocks each turned upside down (n moves, many interleavings).

The bomb in the toilet (tests/planning/bomb-noclog.plan, bomb.plan with
clogging) runs under -FPsec -n=1 at the length of its secure plan; the table
gives qorvel's time and memory with the number of plan checks and cache hits
(clingo has no secure planning to compare with).

    python3 bench/planning.py [--qorvel PATH] [--timeout SECONDS] [--quick]
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchlib  # noqa: E402

DOMAIN = os.path.join(benchlib.ROOT, 'tests', 'planning', 'blocks.plan')
BOMB = os.path.join(benchlib.ROOT, 'tests', 'planning', 'bomb-noclog.plan')
BOMB_CLOGGING = os.path.join(benchlib.ROOT, 'tests', 'planning', 'bomb.plan')

# The same domain for clingo: at most one move per step, a moved block and
# its destination must be clear, untouched blocks stay where they are.
PEER = '''
time(1..n).
location(table). location(X) :- block(X).
on(B,L,0) :- init(B,L).
{ move(B,L,T) : block(B), location(L), B != L } 1 :- time(T).
:- move(B,L,T), on(B2,B,T-1).
:- move(B,L,T), on(B2,L,T-1), block(L).
on(B,L,T) :- move(B,L,T).
moved(B,T) :- move(B,L,T).
on(B,L,T) :- on(B,L,T-1), time(T), not moved(B,T).
:- goal(B,L), not on(B,L,n).
#show move/3.
'''


def towers(n, count):
    """`count` towers of n/count blocks each, every one to be turned upside down."""
    names = [f'b{i}' for i in range(n)]
    init, goal = {}, {}
    size = n // count
    for t in range(count):
        tower = names[t * size:(t + 1) * size]   # top first
        for i, b in enumerate(tower):
            init[b] = tower[i + 1] if i + 1 < len(tower) else 'table'
            goal[b] = tower[i - 1] if i > 0 else 'table'
    return names, init, goal


def instance(n, count):
    names, init, goal = towers(n, count)
    blocks = ''.join(f'block({b}).\n' for b in names)
    ours_dl = blocks + 'location(table). location(X) :- block(X).\n'
    ours_plan = ('initially: ' + ' '.join(f'on({b},{init[b]}).' for b in names) + '\n' +
                 'goal: ' + ', '.join(f'on({b},{goal[b]})' for b in names) + ' ?\n')
    peer = (f'#const n={n}.\n' + blocks + ''.join(f'init({b},{init[b]}).\n' for b in names) +
            ''.join(f'goal({b},{goal[b]}).\n' for b in names) + PEER)
    return ours_dl, ours_plan, peer


def main():
    args, clingo, d = benchlib.search_benchmark_setup(timeout=600)
    rows = []
    for n in ([8] if args.quick else [8, 10]):
        for count in (1, 2):
            name = f'blocks-{n}-{"tower" if count == 1 else "two-towers"}'
            ours_dl, ours_plan, peer = instance(n, count)
            dl = benchlib.write_instance(d, name + '.dl', ours_dl)
            plan = benchlib.write_instance(d, name + '.plan', ours_plan)
            lp = benchlib.write_instance(d, name + '.lp', peer)
            limit = ['timeout', str(args.timeout)]
            qs, qm, qrc, out = benchlib.measure(
                limit + [args.qorvel, '-silent', '-FPopt', '-n=1', f'-planlength={n}', dl, DOMAIN, plan],
                args.timeout + 10)
            if qrc not in (0, None) or b'PLAN: ' not in out:
                print(f'{name}: qorvel found no plan (status {qrc})', file=sys.stderr)
                qs = qm = None
            cs = cm = None
            if clingo:
                cs, cm, crc, cout = benchlib.measure(limit + [clingo, '-n', '1', lp], args.timeout + 10)
                if b'SATISFIABLE' not in cout or b'UNSATISFIABLE' in cout:
                    print(f'{name}: clingo found no plan (status {crc})', file=sys.stderr)
                    cs = cm = None
            rows.append((name, qs, qm, cs, cm))
    benchlib.report(rows)

    print()
    print(f"{'secure plans':34} {'qorvel s':>9} {'MiB':>7} {'checks/cache hits':>18}")
    cases = [(n, BOMB, n) for n in ([6] if args.quick else [6, 10])] + [(4, BOMB_CLOGGING, 7)]
    for n, domain, length in cases:
        name = f'bomb-{n}' + ('-clogging' if domain == BOMB_CLOGGING else '')
        dl = benchlib.write_instance(d, name + '.dl', ''.join(f'package(p{i}).\n' for i in range(n)))
        limit = ['timeout', str(args.timeout)]
        # The counts are in the statistics on standard error, which measure drops.
        qs, qm, qrc, out = benchlib.measure(
            ['sh', '-c', '"$@" 2>&1', 'sh'] + limit +
            [args.qorvel, '-silent', '-FPsec', '-n=1', '-stats++', f'-planlength={length}', dl, domain],
            args.timeout + 10)
        counts = '-'
        for line in out.decode(errors='replace').splitlines():
            if line.startswith('Plan sec.checks/cache hits: '):
                counts = line.split(': ', 1)[1]
        if qrc not in (0, None) or b'PLAN: ' not in out:
            qs = qm = None
        fmt = lambda v, w, p: f'{v:{w}.{p}f}' if v is not None else f"{'-':>{w}}"
        print(f'{name:34} {fmt(qs, 9, 3)} {fmt(qm, 7, 1)} {counts:>18}')


if __name__ == '__main__':
    main()
