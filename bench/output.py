#!/usr/bin/env python3
"""Answer output benchmark: full runs (not -instantiate) of programs that grounding
decides and whose one answer set is large, so that printing it is a good part of the
run. qorvel runs with -silent, clingo with its default options; both print their one
answer set into a pipe that is read.

Instances (made by the grounding benchmark's instance makers):
  chain-closure    transitive closure of a 1000-node chain (about 500 000 atoms)
  random-closure   closure of a random graph, 1000 nodes and 3000 edges
  grid-join        neighbour pairs over a 300x300 grid of cells

Each instance runs --repeat times under each system; the table shows the best time and
the least peak memory of those runs, as the machine may be loaded.

Usage: python3 bench/output.py [--qorvel PATH] [--only NAME ...] [--repeat N] [--timeout S]
"""
import argparse
import importlib.util
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import benchlib  # noqa: E402

_spec = importlib.util.spec_from_file_location('grounding_run', os.path.join(HERE, 'grounding', 'run.py'))
grounding = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(grounding)

INSTANCES = {
    'chain-closure': lambda: grounding.chain_closure(1000),
    'random-closure': lambda: grounding.random_closure(1000, 3000),
    'grid-join': lambda: grounding.grid_join(300),
}


def best(cmd, repeat, timeout):
    """The least time and the least peak memory of `repeat` runs (None if one failed)."""
    secs, mib = [], []
    for _ in range(repeat):
        s, m, rc, out = benchlib.measure(cmd, timeout)
        # clingo ends with status 10 or 30 when it found an answer set.
        if s is None or rc not in (0, 10, 30) or not out:
            return None, None
        secs.append(s)
        mib.append(m)
    return min(secs), min(mib)


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--qorvel', default=benchlib.DEFAULT_QORVEL)
    ap.add_argument('--only', nargs='*', default=None)
    ap.add_argument('--repeat', type=int, default=3)
    ap.add_argument('--timeout', type=int, default=600)
    args = ap.parse_args()
    clingo = benchlib.ensure_clingo()
    work = benchlib.tempdir()
    rows = []
    for name, make in INSTANCES.items():
        if args.only and name not in args.only:
            continue
        text = make()
        ours = benchlib.write_instance(work, name + '.dl', text)
        peer = benchlib.write_instance(work, name + '.lp', grounding.peer_syntax(text))
        qs, qm = best([args.qorvel, '-silent', ours], args.repeat, args.timeout)
        cs = cm = None
        if clingo:
            cs, cm = best([clingo, peer], args.repeat, args.timeout)
        rows.append((name, qs, qm, cs, cm))
    benchlib.report(rows)


if __name__ == '__main__':
    main()
