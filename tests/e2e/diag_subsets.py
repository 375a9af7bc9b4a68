#!/usr/bin/env python3
"""Diagnoses against a direct check of every subset of hypotheses.

For small generated theories with a handful of hypotheses, every subset S is
tried directly, without any diagnosis encoding: the theory, S as facts and the
observations go to a plain run, and S is valid when an answer set exists.
Abductive diagnosis adds the observations as constraints (`:- not o.`,
`:- o.`); consistency-based diagnosis makes the ab atoms of S true, the other
hypotheses false, and adds positive observations as facts and negative ones as
constraints. The printed diagnoses of each variant must then be exactly:

    plain          every valid S
    single error   every valid S with one hypothesis
    subset minimal every valid S with no valid proper subset
    minimal cost   every valid S of least total weight (hypotheses listed
                   once: the cost is charged per true hypothesis atom)

Diagnoses are compared as sets (a diagnosis may be printed once per answer set
of the theory). Also checks that -n=2 prints two valid diagnoses when there
are more.
"""
import argparse
import itertools
import os
import random
import subprocess
import sys
import tempfile

ATOMS = ['x0', 'x1', 'x2', 'x3', 'x4']


def run(qorvel, work, files, options):
    cmd = [qorvel, '-silent'] + options + [os.path.join(work, f) for f in files]
    p = subprocess.run(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       text=True, timeout=60)
    return p.returncode, p.stdout, p.stderr


def write(work, name, text):
    with open(os.path.join(work, name), 'w') as f:
        f.write(text)


class Theory:
    """A generated theory: rules, hypotheses (atom texts), observations
    ((negated, atom) pairs) and weights."""

    def __init__(self, rng, family):
        self.family = family
        reiter = family.startswith('reiter')
        n = rng.randint(2, 4)
        if reiter:
            self.hyps = [f'ab(c{i})' for i in range(n)]
        else:
            self.hyps = [f'h{i}' for i in range(n)] if rng.random() < 0.5 else \
                [f'h{i}' for i in range(n - 1)] + ['p(2)']
        if rng.random() < 0.25:
            self.hyps.append(rng.choice(self.hyps))    # the same atom twice
        self.weights = [rng.randint(0, 5) for _ in self.hyps]
        heads = ATOMS
        lines = []
        if not reiter and 'p(2)' in self.hyps:
            # A non-ground part: the hypothesis p(2) reaches the atoms through variables.
            lines.append('d(1). d(2). e(2).')
            lines.append(f'{rng.choice(ATOMS)} :- q(X), e(X).')
            lines.append('q(X) :- p(X), d(X).')
        body_pool = ATOMS + sorted(set(self.hyps))
        for _ in range(rng.randint(2, 6)):
            disjunctive = family in ('abd', 'reiter') and rng.random() < 0.25
            head = rng.sample(heads, 2 if disjunctive else 1)
            if family == 'reiter' and rng.random() < 0.15:
                head = [rng.choice(self.hyps)]          # ab derived by the theory
            pos = rng.sample(body_pool if family != 'reitermin' else ATOMS, rng.randint(0, 2))
            if family == 'reiter' and rng.random() < 0.15:
                pos.append(rng.choice(self.hyps))       # ab in a positive body
            if family == 'abd':
                neg = rng.sample(body_pool, rng.randint(0, 1))
            elif family == 'abdpos':
                neg = []
            else:
                neg = rng.sample(self.hyps, rng.randint(0, 2))
            lines.append(self.rule(head, pos, neg))
        for _ in range(rng.randint(0, 2)):
            pos = rng.sample(ATOMS, rng.randint(1, 2))
            if family == 'abd':
                neg = rng.sample(ATOMS, rng.randint(0, 1))
            elif family == 'abdpos':
                neg = []
            else:
                neg = rng.sample(self.hyps, rng.randint(0, 1))
            lines.append(':- ' + ', '.join(pos + ['not ' + a for a in neg]) + '.')
        self.program = '\n'.join(lines) + '\n'
        self.obs = []
        for a in rng.sample(ATOMS, rng.randint(1, 3)):
            negated = family != 'abdpos' and rng.random() < 0.4
            self.obs.append((negated, a))

    @staticmethod
    def rule(head, pos, neg):
        body = pos + ['not ' + a for a in neg]
        return ' v '.join(head) + (' :- ' + ', '.join(body) if body else '') + '.'

    def hyp_file(self, weighted):
        return ''.join(f'{h}.' + (f' [{w}]' if weighted else '') + '\n' for h, w in zip(self.hyps, self.weights))

    def obs_file(self):
        return ''.join(('not ' if neg else '') + a + '.\n' for neg, a in self.obs)

    def direct_program(self, subset):
        """The theory with the hypotheses of `subset` assumed and the observations."""
        text = self.program + ''.join(f'{self.hyps[i]}.\n' for i in subset)
        if self.family.startswith('reiter'):
            text += ''.join(f':- {h}.\n' for i, h in enumerate(self.hyps) if i not in subset)
            text += ''.join((f':- {a}.\n' if neg else f'{a}.\n') for neg, a in self.obs)
        else:
            text += ''.join((f':- {a}.\n' if neg else f':- not {a}.\n') for neg, a in self.obs)
        return text


def diagnoses(stdout):
    """The printed diagnoses as a set of sorted tuples of hypothesis texts, and the record count."""
    found, records = set(), 0
    for line in stdout.splitlines():
        if not line.startswith('Diagnosis:'):
            continue
        records += 1
        found.add(tuple(sorted(line[len('Diagnosis:'):].split())))
    return found, records


def check_theory(qorvel, work, theory, variants):
    """Returns a list of failure descriptions (empty when everything matches)."""
    failures = []
    valid = []
    for size in range(len(theory.hyps) + 1):
        for subset in itertools.combinations(range(len(theory.hyps)), size):
            write(work, 'direct.dl', theory.direct_program(subset))
            rc, out, err = run(qorvel, work, ['direct.dl'], ['-n=1'])
            if rc != 0:
                return [f'direct check failed with status {rc}: {err.strip()}']
            if '{' in out:
                valid.append(frozenset(subset))
    name = lambda s: tuple(sorted(theory.hyps[i] for i in s))
    write(work, 't.dl', theory.program)
    write(work, 't.obs', theory.obs_file())
    for option in variants:
        weighted = option == '-FDmincost'
        if weighted and len(set(theory.hyps)) < len(theory.hyps):
            # The weak constraints charge a true hypothesis atom, so an atom
            # listed twice costs both weights whichever copy is assumed.
            continue
        write(work, 't.hyp', theory.hyp_file(weighted))
        if option.endswith('single'):
            expected = {name(s) for s in valid if len(s) == 1}
        elif option.endswith('min'):
            expected = {name(s) for s in valid if not any(t < s for t in valid)}
        elif weighted:
            cost = lambda s: sum(theory.weights[i] for i in s)
            least = min((cost(s) for s in valid), default=None)
            expected = {name(s) for s in valid if cost(s) == least}
        else:
            expected = {name(s) for s in valid}
        rc, out, err = run(qorvel, work, ['t.dl', 't.hyp', 't.obs'], [option])
        got, _ = diagnoses(out)
        if rc != 0 or got != expected:
            failures.append(f'{option}: status {rc}, expected {sorted(map(sorted, expected))}, '
                            f'got {sorted(map(sorted, got))} {err.strip()}')
    if len(valid) >= 3 and theory.family != 'reiter':
        write(work, 't.hyp', theory.hyp_file(False))
        option = '-FR' if theory.family.startswith('reiter') else '-FD'
        rc, out, err = run(qorvel, work, ['t.dl', 't.hyp', 't.obs'], [option, '-n=2'])
        got, records = diagnoses(out)
        if rc != 0 or records != 2 or not got <= {name(s) for s in valid}:
            failures.append(f'{option} -n=2: status {rc}, {records} records: {out!r}')
    return failures


FAMILIES = {
    # abductive, negation and disjunction allowed
    'abd': ['-FD', '-FDsingle', '-FDmincost'],
    # abductive, positive normal theory, positive observations
    'abdpos': ['-FD', '-FDsingle', '-FDmin', '-FDmincost'],
    # consistency-based, disjunction and ab in heads and positive bodies
    'reiter': ['-FR', '-FRsingle'],
    # consistency-based, ab only under negation, no disjunction
    'reitermin': ['-FR', '-FRsingle', '-FRmin'],
}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--qorvel', required=True)
    ap.add_argument('--theories', type=int, default=12, help='theories per family')
    ap.add_argument('--seed', type=int, default=1)
    args = ap.parse_args()
    rng = random.Random(args.seed)
    failed = 0
    with tempfile.TemporaryDirectory(prefix='qorvel-diag-') as work:
        for family, variants in FAMILIES.items():
            for k in range(args.theories):
                theory = Theory(rng, family)
                for f in check_theory(args.qorvel, work, theory, variants):
                    failed += 1
                    print(f'FAIL {family} #{k}: {f}\n--- theory\n{theory.program}--- hypotheses\n'
                          f'{theory.hyp_file(True)}--- observations\n{theory.obs_file()}')
    print(f'{failed} failures')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
