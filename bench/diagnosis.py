#!/usr/bin/env python3
"""Diagnosis benchmarks: the encodings of the diagnosis front-end under search.

- a chain of N components (default 60) under consistency-based diagnosis with
  -FRmin: component i passes the signal on unless ab(c_i); the signal is
  observed a third of the way along and missing at the end, so the
  subset-minimal diagnoses are the single components after the observation
  point (all of them are printed);
- abductive diagnosis with H weighted hypotheses (default 40) under
  -FDmincost: each hypothesis explains two or three of H/3 observations and
  every diagnosis of least total weight is printed (a weighted set cover).

The peer runs the same problems written directly for clingo: the chain as a
choice over the ab atoms with subset-minimal enumeration (domain heuristic,
--enum-mode=domRec), the cover with #minimize and --opt-mode=optN. The table
shows wall time, peak memory and the time ratio; '-' marks a run that was
refused or did not finish within the timeout.

    python3 bench/diagnosis.py [--qorvel PATH] [--timeout SECONDS] [--quick]
"""
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchlib  # noqa: E402


def chain(n):
    """(theory, hypotheses, observations, clingo program) of a chain of n components."""
    seen = n // 3
    theory = 'ok(0).\n' + ''.join(f'ok({i}) :- ok({i - 1}), not ab(c{i}).\n' for i in range(1, n + 1))
    hyps = ''.join(f'ab(c{i}).\n' for i in range(1, n + 1))
    obs = f'ok({seen}).\nnot ok({n}).\n'
    peer = (theory + ''.join(f'hyp(c{i}).\n' for i in range(1, n + 1)) +
            '{ ab(X) : hyp(X) }.\n#heuristic ab(X) : hyp(X). [1,false]\n' +
            f'ok({seen}).\n:- ok({n}).\n')
    return theory, hyps, obs, peer


def cover(h, seed):
    """(theory, hypotheses, observations, clingo program) of a weighted cover with h hypotheses."""
    rng = random.Random(seed)
    m = max(1, h // 3)
    weights = [rng.randint(1, 9) for _ in range(h)]
    explains = [rng.sample(range(m), rng.randint(2, 3)) for _ in range(h)]
    theory = ''.join(f'o{k} :- h{i}.\n' for i in range(h) for k in explains[i])
    hyps = ''.join(f'h{i}. [{weights[i]}]\n' for i in range(h))
    obs = ''.join(f'o{k}.\n' for k in range(m))
    peer = (theory + '{ ' + '; '.join(f'h{i}' for i in range(h)) + ' }.\n' +
            ''.join(f':- not o{k}.\n' for k in range(m)) +
            '#minimize { ' + '; '.join(f'{weights[i]},{i} : h{i}' for i in range(h)) + ' }.\n')
    return theory, hyps, obs, peer


def main():
    args, clingo, d = benchlib.search_benchmark_setup(timeout=120)
    instances = []
    for n in ([30] if args.quick else [30, 60, 90]):
        instances.append((f'chain-{n}-FRmin', chain(n), ['-FRmin'],
                          ['0', '--heuristic=Domain', '--enum-mode=domRec']))
    for h in ([20] if args.quick else [20, 40]):
        instances.append((f'cover-{h}-FDmincost', cover(h, h), ['-FDmincost'], ['0', '--opt-mode=optN']))
    rows = []
    for name, (theory, hyps, obs, peer), qargs, cargs in instances:
        files = [benchlib.write_instance(d, name + '.dl', theory),
                 benchlib.write_instance(d, name + '.hyp', hyps),
                 benchlib.write_instance(d, name + '.obs', obs)]
        cf = benchlib.write_instance(d, name + '.lp', peer)
        # `timeout` ends the solver itself too (measure's own timeout only ends its probe).
        limit = ['timeout', str(args.timeout)]
        qs, qm, qrc, qout = benchlib.measure(limit + [args.qorvel, '-silent'] + qargs + files, args.timeout + 10)
        if qrc not in (0, None):
            qs = qm = None
        cs = cm = None
        if clingo:
            cs, cm, crc, _ = benchlib.measure(limit + [clingo, '--quiet=1'] + cargs + [cf], args.timeout + 10)
            if crc == 124:
                cs = cm = None
        print(f'{name}: {qout.count(b"Diagnosis:")} diagnoses', file=sys.stderr)
        rows.append((name, qs, qm, cs, cm))
    benchlib.report(rows)


if __name__ == '__main__':
    main()
