#!/usr/bin/env python3
"""Differential test of the SQL front-end against sqlite3.

Generates random relations, facts and queries within the supported SQL subset
(equi-joins over two to four FROM items with and without aliases, self-joins,
unqualified columns, DISTINCT and ALL, UNION and UNION ALL, WITH elements and
WITH RECURSIVE closures), answers each query with `qorvel -FS` over the facts
as a rule program and with the sqlite3 command-line shell over the same rows,
and compares the two sets of result tuples.

    tests/sql_diff.py --qorvel build/qorvel [--seed 1] [--count 200] [--keep DIR]

A mismatch (or a refusal by qorvel) prints the case and, with --keep, writes
its files (facts.dl, query.sql, sqlite.sql) into DIR/case-<n>. The script
installs the Debian package sqlite3 when the shell is missing (unless
--no-install); it exits with 77 when the shell is still missing (CTest
counts that as skipped), 1 on a mismatch and 0 otherwise.
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile

SKIP = 77


def ensure_sqlite3():
    if shutil.which('sqlite3'):
        return True
    if shutil.which('apt-get'):
        env = dict(os.environ, DEBIAN_FRONTEND='noninteractive')
        quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        if subprocess.run(['apt-get', 'install', '-y', 'sqlite3'], **quiet).returncode != 0:
            subprocess.run(['apt-get', 'update'], **quiet)
            subprocess.run(['apt-get', 'install', '-y', 'sqlite3'], **quiet)
    return shutil.which('sqlite3') is not None


class Schema:
    """Relations r0.. with their attributes; attribute names are unique."""

    def __init__(self, rng):
        self.relations = {}
        for i in range(rng.randint(2, 4)):
            arity = rng.randint(2, 3)
            self.relations[f'r{i}'] = [f'{"abc"[j]}{i}' for j in range(arity)]

    def declaration(self):
        return 'DATALOG SCHEMA ' + ', '.join(
            f'{r}({", ".join(a)})' for r, a in self.relations.items()) + ';\n'


def random_value(rng, domain):
    v = rng.randrange(domain)
    return v if v % 2 else 'v' + str(v)   # integers and symbols


def facts_for(rng, schema):
    rows = {}
    for r, attributes in schema.relations.items():
        n = rng.choice([0, 1, 3, 6, 10, 14])
        domain = rng.randint(3, 6)
        rows[r] = [tuple(random_value(rng, domain) for _ in attributes) for _ in range(n)]
    return rows


class Block:
    """One SELECT block over FROM items of `relations` (name -> attributes)."""

    def __init__(self, rng, relations, width, forced=None, min_items=2, max_items=4):
        names = list(relations)
        items = list(forced or [])
        target = rng.randint(max(min_items, len(items)), max(max_items, len(items)))
        while len(items) < target:
            items.append(rng.choice(names))
        counts = {r: items.count(r) for r in set(items)}
        self.from_items = []     # (relation, correlation, written alias or None)
        for i, r in enumerate(items):
            if counts[r] == 1 and rng.random() < 0.5 and r not in [c for _, c, _ in self.from_items]:
                self.from_items.append((r, r, None))
            else:
                self.from_items.append((r, f'c{i}', f'c{i}'))
        self.columns = [(c, a, counts[r] == 1) for r, c, _ in self.from_items for a in relations[r]]
        self.rng, self.width = rng, width

    def column_text(self, column):
        correlation, attribute, unique = column
        return attribute if unique and self.rng.random() < 0.4 else f'{correlation}.{attribute}'

    def text(self, quantifier=True):
        rng = self.rng
        select = [self.column_text(rng.choice(self.columns)) for _ in range(self.width)]
        q = 'SELECT '
        if quantifier:
            q += rng.choice(['', '', 'DISTINCT ', 'ALL '])
        q += ', '.join(select) + ' FROM '
        q += ', '.join(r if alias is None else f'{r} {rng.choice(["", "AS "])}{alias}'
                       for r, _, alias in self.from_items)
        equations = []
        for _ in range(rng.randint(0, len(self.from_items) + 1)):
            left, right = rng.choice(self.columns), rng.choice(self.columns)
            equations.append(f'{self.column_text(left)} = {self.column_text(right)}')
        if equations:
            q += ' WHERE ' + ' AND '.join(equations)
        return q


def join_query(rng, schema):
    return Block(rng, schema.relations, rng.randint(1, 3)).text()


def union_query(rng, schema):
    width = rng.randint(1, 2)
    blocks = [Block(rng, schema.relations, width, min_items=1, max_items=3).text()
              for _ in range(rng.randint(2, 3))]
    q = blocks[0]
    for b in blocks[1:]:
        q += rng.choice([' UNION ', ' UNION ALL ']) + b
    return q


def closure_query(rng, schema):
    """The transitive closure of two columns of one relation, then a join."""
    r = rng.choice(list(schema.relations))
    a, b = rng.sample(schema.relations[r], 2)
    element = (f'WITH RECURSIVE tc(tx, ty) AS (SELECT {a}, {b} FROM {r} UNION '
               f'SELECT tc.tx, {r}.{b} FROM tc, {r} WHERE tc.ty = {r}.{a})\n')
    relations = dict(schema.relations, tc=['tx', 'ty'])
    if rng.random() < 0.5:
        return element + 'SELECT tx, ty FROM tc'
    return element + Block(rng, relations, rng.randint(1, 3), forced=['tc'], min_items=1,
                           max_items=2).text()


def with_query(rng, schema):
    """A non-recursive WITH element joined with the relations."""
    inner = Block(rng, schema.relations, 2, min_items=1, max_items=3).text(quantifier=False)
    relations = dict(schema.relations, w=['wp', 'wq'])
    outer = Block(rng, relations, rng.randint(1, 2), forced=['w'], min_items=1, max_items=3)
    return f'WITH w(wp, wq) AS ({inner})\n' + outer.text()


KINDS = [join_query, join_query, union_query, closure_query, with_query]


def sql_value(v):
    return str(v) if isinstance(v, int) else f"'{v}'"


def sqlite_script(schema, rows, query):
    out = []
    for r, attributes in schema.relations.items():
        out.append(f'CREATE TABLE {r}({", ".join(attributes)});')
        if rows[r]:
            out.append(f'INSERT INTO {r} VALUES ' +
                       ', '.join('(' + ', '.join(sql_value(v) for v in t) + ')' for t in rows[r]) + ';')
    out.append(query + ';')
    return '\n'.join(out) + '\n'


def program(rows):
    return ''.join(f'{r}({", ".join(str(v) for v in t)}).\n' for r, ts in rows.items() for t in ts)


def tuples(text, split):
    return {tuple(split(line)) for line in text.splitlines()}


def run_case(qorvel, schema, rows, query, workdir):
    facts = os.path.join(workdir, 'facts.dl')
    sqlfile = os.path.join(workdir, 'query.sql')
    with open(facts, 'w') as f:
        f.write(program(rows) or 'sql__diff__empty.\n')
    with open(sqlfile, 'w') as f:
        f.write(schema.declaration() + query + ';\n')
    ours = subprocess.run([qorvel, '-silent', '-FS', facts, sqlfile], capture_output=True,
                          stdin=subprocess.DEVNULL, timeout=120)
    script = sqlite_script(schema, rows, query)
    with open(os.path.join(workdir, 'sqlite.sql'), 'w') as f:
        f.write(script)
    theirs = subprocess.run(['sqlite3', '-batch', '-noheader', '-list', '-separator', '\t', ':memory:'],
                            input=script.encode(), capture_output=True, timeout=120)
    if theirs.returncode != 0 or theirs.stderr:
        return f'sqlite3 refused the query: {theirs.stderr.decode().strip()}', 0
    if ours.returncode != 0:
        return f'qorvel ended with status {ours.returncode}: {ours.stderr.decode().strip()}', 0
    mine = tuples(ours.stdout.decode(), lambda l: [v for v in l.split('\t') if v])
    reference = tuples(theirs.stdout.decode(), lambda l: l.split('\t'))
    if mine != reference:
        return (f'tuple sets differ\n  only qorvel: {sorted(mine - reference)}\n'
                f'  only sqlite3: {sorted(reference - mine)}'), 0
    return None, len(mine)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    ap.add_argument('--qorvel', required=True)
    ap.add_argument('--seed', type=int, default=1)
    ap.add_argument('--count', type=int, default=200)
    ap.add_argument('--keep', help='folder for the files of failing cases')
    ap.add_argument('--no-install', action='store_true', help='skip instead of installing sqlite3')
    a = ap.parse_args()
    if not (shutil.which('sqlite3') if a.no_install else ensure_sqlite3()):
        print('sqlite3 is not available and could not be installed: skipped')
        return SKIP
    rng = random.Random(a.seed)
    failures = nonempty = 0
    kinds = {}
    for n in range(a.count):
        schema = Schema(rng)
        rows = facts_for(rng, schema)
        kind = KINDS[n % len(KINDS)]
        query = kind(rng, schema)
        kinds[kind.__name__] = kinds.get(kind.__name__, 0) + 1
        with tempfile.TemporaryDirectory() as tmp:
            problem, size = run_case(os.path.abspath(a.qorvel), schema, rows, query, tmp)
            nonempty += size > 0
            if problem:
                failures += 1
                print(f'case {n} (seed {a.seed}): {problem}\n{schema.declaration()}{query};')
                if a.keep:
                    dest = os.path.join(a.keep, f'case-{n}')
                    shutil.copytree(tmp, dest, dirs_exist_ok=True)
    summary = ', '.join(f'{k} {v}' for k, v in sorted(kinds.items()))
    print(f'{a.count - failures} of {a.count} queries agree with sqlite3 ({summary}; '
          f'{nonempty} with a non-empty result)')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
