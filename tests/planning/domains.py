#!/usr/bin/env python3
"""Classic planning domains, checked by simulation.

Runs qorvel's planning front-end on the .plan files next to this script and
checks every printed plan with an executor of the domain's transition rules
written here, independently of the translation: each step must be executable
in the state reached, the printed states must be the simulated ones, the goal
must hold at the end, and the plans printed must be exactly the plans the
executor finds (all shortest ones for the blocks world, all of the given
length for the Yale shooting problem, all cheapest ones for the travel domain
with action costs).

    domains.py --qorvel build/qorvel
"""
import argparse
import itertools
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def split_top(text):
    """Splits "a, b(c,d), e" at the commas outside parentheses."""
    parts, depth, cur = [], 0, ''
    for ch in text:
        if ch == '(':
            depth += 1
        elif ch == ')':
            depth -= 1
        if ch == ',' and depth == 0:
            parts.append(cur.strip())
            cur = ''
        else:
            cur += ch
    if cur.strip():
        parts.append(cur.strip())
    return parts


def run_planner(qorvel, files, extra=(), mode='-FPopt'):
    """The printed plans: a list of (states, steps, cost) with states a list of
    sets of atoms, steps a list of tuples of actions and cost an int or None."""
    args = [qorvel, mode, '-silent', '-n=0', *extra] + [os.path.join(HERE, f) for f in files]
    r = subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=600)
    if r.returncode != 0:
        raise SystemExit(f'{" ".join(args)}: status {r.returncode}\n{r.stderr}')
    plans, states = [], []
    for line in r.stdout.splitlines():
        if line.startswith('STATE '):
            states.append(set(split_top(line.split(': ', 1)[1])))
        elif line.startswith('PLAN: '):
            text, cost = line[len('PLAN: '):], None
            m = re.search(r'  COST: (\d+)$', text)
            if m:
                text, cost = text[:m.start()], int(m.group(1))
            steps = []
            for step in text.split('; ') if text else []:
                acts = [] if step == '(no action)' else split_top(step)
                steps.append(tuple(sorted(re.sub(r':\d+$', '', a) for a in acts)))
            plans.append((states, steps, cost))
            states = []
    return plans


class Domain:
    """A deterministic domain with at most one action per step."""

    def actions(self, s):
        raise NotImplementedError

    def apply(self, s, a):
        raise NotImplementedError

    def goal(self, s):
        raise NotImplementedError

    def shown(self, s):
        """The atoms of a state that the printed STATE line must hold exactly."""
        raise NotImplementedError

    def filter(self, atoms):
        """The printed atoms that shown() describes."""
        return atoms

    def cost(self, a):
        return 0

    def simulate(self, steps):
        """(states, cost), or None when some step is not executable."""
        s, states, cost = self.init, [self.init], 0
        for step in steps:
            if len(step) > 1:
                return None
            if step:
                a = step[0]
                if a not in self.actions(s):
                    return None
                s = self.apply(s, a)
                cost += self.cost(a)
            states.append(s)
        return states, cost

    def all_plans(self, length):
        """Every step sequence of the length that reaches the goal, with its cost."""
        found = {}

        def walk(s, steps, cost):
            if len(steps) == length:
                if self.goal(s):
                    found[tuple(steps)] = cost
                return
            walk(s, steps + [()], cost)
            for a in self.actions(s):
                walk(self.apply(s, a), steps + [(a,)], cost + self.cost(a))

        walk(self.init, [], 0)
        return found


class Blocks(Domain):
    def __init__(self, blocks, init, goal):
        self.blocks, self.init, self.goal_state = blocks, tuple(init[b] for b in blocks), tuple(goal[b] for b in blocks)

    def clear(self, s, x):
        return all(loc != x for loc in s)

    def actions(self, s):
        acts = []
        for i, b in enumerate(self.blocks):
            if not self.clear(s, b):
                continue
            for l in ['table'] + self.blocks:
                if l != b and (l == 'table' or self.clear(s, l)):
                    acts.append(f'move({b},{l})')
        return acts

    def apply(self, s, a):
        b, l = a[5:-1].split(',')
        t = list(s)
        t[self.blocks.index(b)] = l
        return tuple(t)

    def goal(self, s):
        return s == self.goal_state

    def shown(self, s):
        return {f'on({b},{l})' for b, l in zip(self.blocks, s)}

    def filter(self, atoms):
        return {a for a in atoms if a.startswith('on(')}

    def distances(self, start):
        """Breadth-first distances; the moves are reversible, so from the goal
        they are the distances to it."""
        dist, frontier = {start: 0}, [start]
        while frontier:
            nxt = []
            for s in frontier:
                for a in self.actions(s):
                    t = self.apply(s, a)
                    if t not in dist:
                        dist[t] = dist[s] + 1
                        nxt.append(t)
            frontier = nxt
        return dist

    def shortest_plans(self):
        to_goal = self.distances(self.goal_state)
        n, plans = to_goal[self.init], set()

        def walk(s, steps):
            if to_goal[s] == 0:
                plans.add(tuple(steps))
                return
            for a in self.actions(s):
                t = self.apply(s, a)
                if to_goal[t] == to_goal[s] - 1:
                    walk(t, steps + [(a,)])

        walk(self.init, [])
        return n, plans


class Yale(Domain):
    init = (False, True)   # loaded, alive

    def actions(self, s):
        return (['load'] if not s[0] else []) + (['shoot'] if s[0] else []) + ['wait']

    def apply(self, s, a):
        loaded, alive = s
        if a == 'load':
            return (True, alive)
        if a == 'shoot':
            return (False, alive and not loaded)
        return s

    def goal(self, s):
        return not s[1]

    def shown(self, s):
        return {'loaded' if s[0] else '-loaded', 'alive' if s[1] else '-alive'}


class Travel(Domain):
    init = 'home'
    flights = {('home', 'rome')}
    roads = {('home', 'hub'), ('hub', 'rome')}

    def actions(self, s):
        return [f'fly({p},{q})' for p, q in sorted(self.flights) if p == s] + \
               [f'bus({p},{q})' for p, q in sorted(self.roads) if p == s]

    def apply(self, s, a):
        return a[a.index(',') + 1:-1]

    def goal(self, s):
        return s == 'rome'

    def shown(self, s):
        return {f'at({s})'}

    def filter(self, atoms):
        return {a for a in atoms if a.startswith('at(')}

    def cost(self, a):
        return 10 if a.startswith('fly') else 2


def minimal_models(atoms, rules):
    """The answer sets of a positive disjunctive program, its minimal models:
    rules are (head atoms, body atoms), every subset of the atoms is tried."""
    models = [set(s) for n in range(len(atoms) + 1) for s in itertools.combinations(atoms, n)
              if all(set(h) & set(s) or not set(b) <= set(s) for h, b in rules)]
    return [m for m in models if not any(o < m for o in models)]


class Bomb(Domain):
    """The bomb in the toilet; the initial state is open: any package may be
    armed, or any of the given sets of armed packages."""

    def __init__(self, packages, clogging, armed=None):
        self.packages, self.clogging = packages, clogging
        if armed is None:
            armed = [{p for p, a in zip(packages, bits) if a}
                     for bits in itertools.product([False, True], repeat=len(packages))]
        self.armed = [frozenset(a) for a in armed]

    def initial_states(self):
        for armed in self.armed:
            yield (armed, False)

    def actions(self, s):
        armed, clogged = s
        dunks = [] if clogged else [f'dunk({p})' for p in self.packages]
        return dunks + (['flush'] if self.clogging else [])

    def apply(self, s, a):
        armed, clogged = s
        if a == 'flush':
            return (armed, False)
        return (armed - {a[5:-1]}, self.clogging)

    def goal(self, s):
        return not s[0]

    def succeeds_from(self, init, steps):
        self.init = init
        sim = self.simulate(steps)
        return sim is not None and self.goal(sim[0][-1])

    def secure(self, steps):
        return all(self.succeeds_from(i, steps) for i in self.initial_states())

    def all_secure_plans(self, length):
        steps = [()] + [(a,) for a in [f'dunk({p})' for p in self.packages] + (['flush'] if self.clogging else [])]
        return {seq for seq in itertools.product(steps, repeat=length) if self.secure(list(seq))}


def check_conformant(name, bomb, qorvel, files, length, failures):
    """Secure planning prints exactly the plans that succeed from every initial
    state; some plan of optimistic planning fails from one of them."""
    extra = [f'-planlength={length}']
    secure = run_planner(qorvel, files, extra, mode='-FPsec')
    printed = {tuple(steps) for _, steps, _ in secure}
    for steps in printed:
        if not bomb.secure(list(steps)):
            failures.append(f'{name}: secure plan {steps} fails from some initial state')
    expected = bomb.all_secure_plans(length)
    if printed != expected or len(secure) != len(printed):
        failures.append(f'{name}: {len(secure)} secure plans printed, {len(expected)} expected')
    insecure = [steps for _, steps, _ in run_planner(qorvel, files, extra) if tuple(steps) not in expected]
    if not insecure:
        failures.append(f'{name}: optimistic planning printed no insecure plan')
    for steps in insecure:
        if bomb.secure(steps):
            failures.append(f'{name}: optimistic plan {steps} was not printed as secure')
        if not any(bomb.succeeds_from(i, steps) for i in bomb.initial_states()):
            failures.append(f'{name}: optimistic plan {steps} fails from every initial state')
    print(f'{name}: {len(printed)} secure plans of length {length}, '
          f'{len(set(map(tuple, insecure)))} optimistic plans that fail from some initial state')


def check_plans(name, domain, plans, expected, failures):
    """Every printed plan simulates to its printed states, reaches the goal, and
    the printed plans are exactly the expected ones (a dict plan -> cost)."""
    seen = set()
    for states, steps, cost in plans:
        sim = domain.simulate(steps)
        if sim is None:
            failures.append(f'{name}: plan {steps} is not executable')
            continue
        sim_states, sim_cost = sim
        if not domain.goal(sim_states[-1]):
            failures.append(f'{name}: plan {steps} does not reach the goal')
        for i, (printed, s) in enumerate(zip(states, sim_states)):
            if domain.filter(printed) != domain.shown(s):
                failures.append(f'{name}: plan {steps}: state {i} printed {sorted(printed)}, simulated {sorted(domain.shown(s))}')
        if cost is not None and cost != sim_cost:
            failures.append(f'{name}: plan {steps}: cost {cost}, simulated {sim_cost}')
        if tuple(steps) in seen:
            failures.append(f'{name}: plan {steps} printed twice')
        seen.add(tuple(steps))
    if seen != set(expected):
        failures.append(f'{name}: {len(seen)} plans printed, {len(expected)} expected; '
                        f'missing {sorted(set(expected) - seen)[:3]}, extra {sorted(seen - set(expected))[:3]}')


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--qorvel', required=True)
    a = ap.parse_args()
    failures = []

    blocks = {
        4: (dict(a='b', b='table', c='d', d='table'), dict(b='a', a='table', d='c', c='table')),
        5: (dict(a='b', b='c', c='d', d='e', e='table'), dict(e='d', d='c', c='b', b='a', a='table')),
        6: (dict(a='b', b='table', c='d', d='table', e='f', f='table'),
            dict(b='d', d='f', f='table', a='c', c='e', e='table')),
    }
    for n, (init, goal) in blocks.items():
        names = sorted(init)
        domain = Blocks(names, init, goal)
        length, shortest = domain.shortest_plans()
        files = [f'blocks{n}.dl', 'blocks.plan', f'blocks{n}.plan']
        plans = run_planner(a.qorvel, files, [f'-planlength={length}'])
        check_plans(f'blocks{n} at length {length}', domain, plans, {p: 0 for p in shortest}, failures)
        if run_planner(a.qorvel, files, [f'-planlength={length - 1}']):
            failures.append(f'blocks{n}: a plan shorter than {length}')
        print(f'blocks world, {n} blocks: shortest plan length {length}, {len(shortest)} optimal plans, '
              f'{len(plans)} printed')

    yale = Yale()
    plans = run_planner(a.qorvel, ['yale.plan'])
    check_plans('yale', yale, plans, yale.all_plans(3), failures)
    print(f'Yale shooting: {len(plans)} plans of length 3')

    travel = Travel()
    every = travel.all_plans(3)
    cheapest = min(every.values())
    shortest = min(sum(1 for s in p if s) for p in every)
    plans = run_planner(a.qorvel, ['travel.dl', 'travel.plan'])
    check_plans('travel', travel, plans, {p: c for p, c in every.items() if c == cheapest}, failures)
    if any(sum(1 for s in steps if s) == shortest for _, steps, _ in plans):
        failures.append('travel: the cheapest plan should not be the shortest')
    print(f'travel with costs: {len(plans)} cheapest plans of cost {cheapest}')

    for n in (2, 3):
        packages = [f'p{i}' for i in range(1, n + 1)]
        check_conformant(f'bomb in the toilet, {n} packages', Bomb(packages, False), a.qorvel,
                         [f'bomb{n}.dl', 'bomb-noclog.plan'], n, failures)
        check_conformant(f'bomb in the toilet with clogging, {n} packages', Bomb(packages, True), a.qorvel,
                         [f'bomb{n}.dl', 'bomb.plan'], 2 * n - 1, failures)

    # The suspects of bomb-suspects.dl, its rules written out here: the
    # answer sets of the background are the initial states.
    packages = ['p1', 'p2', 'p3', 'p4']
    suspects = minimal_models(['p1', 'p2', 'p3'], [(('p1', 'p2', 'p3'), ()), (('p1',), ('p2',)), (('p2',), ('p1',))])
    if sorted(map(sorted, suspects)) != [['p1', 'p2'], ['p3']]:
        failures.append(f'bomb-suspects: background answer sets {suspects}')
    check_conformant('bomb in the toilet with suspects from a background with a head cycle',
                     Bomb(packages, False, suspects), a.qorvel, ['bomb-suspects.dl', 'bomb-suspects.plan'], 3,
                     failures)

    for f in failures:
        print('FAIL ' + f)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
