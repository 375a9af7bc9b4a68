#!/usr/bin/env python3
"""Grounding benchmark: wall time and peak memory of `qorvel -instantiate` against
`clingo --mode=gringo` on generated instances.

Instances (each generated in a fresh temporary folder, same text for both systems):
  chain-closure   transitive closure of a 1000-node chain (about 500 000 atoms)
  random-closure  closure of a random graph, 2000 nodes and 6000 edges
  grid-join       neighbour pairs over a 1000x1000 grid of cells (2 million atoms)
  guess-100k      a disjunctive guess over 100 000 atoms with constraints

Usage: python3 bench/grounding/run.py [--qorvel PATH] [--only NAME ...] [--scale F]
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
import benchlib  # noqa: E402


def chain_closure(n):
    lines = [f'e({i},{i + 1}).' for i in range(n - 1)]
    lines += ['tc(X,Y) :- e(X,Y).', 'tc(X,Z) :- tc(X,Y), e(Y,Z).']
    return '\n'.join(lines) + '\n'


def random_closure(nodes, edges, seed=7):
    lines = [f'e({a},{b}).' for a, b in benchlib.random_arcs(nodes, edges, seed)]
    lines += ['tc(X,Y) :- e(X,Y).', 'tc(X,Z) :- tc(X,Y), e(Y,Z).']
    return '\n'.join(lines) + '\n'


def grid_join(side):
    lines = [f'cell({x},{y}).' for x in range(side) for y in range(side)]
    lines += [f'next({i},{i + 1}).' for i in range(side - 1)]
    lines += ['adj(X,Y,X1,Y) :- cell(X,Y), next(X,X1), cell(X1,Y).',
              'adj(X,Y,X,Y1) :- cell(X,Y), next(Y,Y1), cell(X,Y1).']
    return '\n'.join(lines) + '\n'


def guess(n):
    lines = [f'item({i}).' for i in range(n)]
    lines += [f'link({i},{i + 1}).' for i in range(n - 1)]
    lines += ['in(X) v out(X) :- item(X).',
              ':- in(X), in(Y), link(X,Y).',
              ':- out(X), out(Y), link(X,Y).']
    return '\n'.join(lines) + '\n'


def peer_syntax(text):
    # clingo writes disjunction as ";" in heads.
    return text.replace(' v ', ' ; ')


INSTANCES = {
    'chain-closure': lambda s: chain_closure(int(1000 * s)),
    'random-closure': lambda s: random_closure(int(2000 * s), int(6000 * s)),
    'grid-join': lambda s: grid_join(int(1000 * s)),
    'guess-100k': lambda s: guess(int(100000 * s)),
}


def main():
    benchlib.run_grounding_benchmark(INSTANCES, peer_syntax, __doc__)


if __name__ == '__main__':
    main()
