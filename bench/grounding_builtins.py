#!/usr/bin/env python3
"""Grounding benchmark for aggregates and built-ins: wall time and peak memory of
`qorvel -instantiate` against `clingo --mode=gringo` on generated instances.

Instances (generated in a fresh temporary folder; clingo gets the same text without the
#maxint directive, which it does not need):
  groupby-count-100k  a group-by #count over 100 000 groups (300 000 set atoms), plus a
                      #sum and a #max per group compared with a guard
  arith-pairs         arithmetic and comparisons over all pairs of 0..699 (about 490 000
                      pairs): sums, products bounded by a comparison, a chain of successors
  arith-chain         a recursive chain built by arithmetic up to 200 000

Usage: python3 bench/grounding_builtins.py [--qorvel PATH] [--only NAME ...] [--scale F]
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchlib  # noqa: E402


def groupby(groups):
    lines = [f'grp({g}).' for g in range(groups)]
    lines += [f'in({g},{(g * 7 + k) % 11}).' for g in range(groups) for k in range(3)]
    lines += ['size(G,N) :- grp(G), N = #count{X : in(G,X)}.',
              'heavy(G) :- grp(G), #sum{X : in(G,X)} > 20.',
              'top(G,M) :- grp(G), M = #max{X : in(G,X)}.']
    return '\n'.join(lines) + '\n'


def arith_pairs(n):
    lines = [f'#maxint={max(4 * n * n, 5000)}.']  # the bound 5000 below must be in range
    lines += [f'n({i}).' for i in range(n)]
    lines += ['sum(X,Y,Z) :- n(X), n(Y), Z = X + Y.',
              'prod(X,Y,Z) :- n(X), n(Y), X < Y, Z = X * Y, Z < 5000.',
              'diff(X,Y,D) :- n(X), n(Y), X = D + Y.',
              'next(X,Y) :- n(X), #succ(X,Y), Y != 5.']
    return '\n'.join(lines) + '\n'


def arith_chain(n):
    lines = [f'#maxint={n}.', 'c(0).', f'c(Y) :- c(X), Y = X + 1, Y <= {n}.',
             'dbl(Y,X) :- c(Y), X = Y + Y.']
    return '\n'.join(lines) + '\n'


def peer_syntax(text):
    out = []
    for line in text.split('\n'):
        if line.startswith('#maxint'):
            continue
        line = line.replace('#succ(X,Y)', 'Y = X + 1')
        line = line.replace('X = D + Y', 'D = X - Y, D >= 0')  # clingo solves no equation
        out.append(line)
    return '\n'.join(out)


INSTANCES = {
    'groupby-count-100k': lambda s: groupby(int(100000 * s)),
    'arith-pairs': lambda s: arith_pairs(int(700 * s)),
    'arith-chain': lambda s: arith_chain(int(200000 * s)),
}


def main():
    benchlib.run_grounding_benchmark(INSTANCES, peer_syntax, __doc__)


if __name__ == '__main__':
    main()
