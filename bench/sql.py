#!/usr/bin/env python3
"""SQL front-end: qorvel -FS against the sqlite3 shell on the same rows and queries.

Two instances:

- closure: WITH RECURSIVE transitive closure of a random directed graph with
  2000 nodes and 6000 edges;
- join3: a three-way equi-join r(a,b), s(b,c), t(c,d) over 10^5 rows each.

Each system is timed twice on the same data: once with the query and once with
a trivial query (one row of a one-row relation); the difference is the time of
the query with loading the data excluded, which the table reports beside the
whole run (ratio: qorvel's time over sqlite3's, for the whole run and for the
query alone). sqlite3 gets indexes on the join columns, built while loading.
The tuple column counts distinct result tuples (sqlite3 keeps duplicates).

Usage: python3 bench/sql.py [--qorvel PATH] [--only closure join3] [--scale F] [--timeout S]
"""
import os
import random
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchlib  # noqa: E402


def closure(scale, seed=1):
    arcs = benchlib.random_arcs(int(2000 * scale), int(6000 * scale), seed)
    tables = {'edge': (['src', 'dst'], arcs)}
    query = ('WITH RECURSIVE tc(a, b) AS (SELECT src, dst FROM edge UNION '
             'SELECT tc.a, edge.dst FROM tc, edge WHERE tc.b = edge.src) SELECT a, b FROM tc')
    return tables, query, ['CREATE INDEX edge_src ON edge(src);']


def join3(scale, seed=2):
    n = int(100000 * scale)
    rng = random.Random(seed)
    def rows():
        return [(rng.randrange(n), rng.randrange(n)) for _ in range(n)]
    tables = {'r': (['a', 'b'], rows()), 's': (['b2', 'c'], rows()), 't': (['c2', 'd'], rows())}
    query = 'SELECT r.a, t.d FROM r, s, t WHERE r.b = s.b2 AND s.c = t.c2'
    return tables, query, ['CREATE INDEX s_b ON s(b2);', 'CREATE INDEX t_c ON t(c2);']


INSTANCES = {'closure': closure, 'join3': join3}
TRIVIAL = 'SELECT one FROM trivial'


def facts(tables):
    lines = ['trivial(1).']
    for name, (_, rows) in tables.items():
        lines.extend(f'{name}({",".join(map(str, row))}).' for row in rows)
    return '\n'.join(lines) + '\n'


def schema(tables):
    decls = [f'{n}({", ".join(cols)})' for n, (cols, _) in tables.items()] + ['trivial(one)']
    return 'DATALOG SCHEMA ' + ', '.join(decls) + ';\n'


def sqlite_load(tables, indexes):
    out = ['CREATE TABLE trivial(one);', 'INSERT INTO trivial VALUES (1);', 'BEGIN;']
    for name, (cols, rows) in tables.items():
        out.append(f'CREATE TABLE {name}({", ".join(cols)});')
        for i in range(0, len(rows), 500):
            chunk = rows[i:i + 500]
            out.append(f'INSERT INTO {name} VALUES ' + ','.join(f'({",".join(map(str, r))})' for r in chunk) + ';')
    out.append('COMMIT;')
    out.extend(indexes)
    return '\n'.join(out) + '\n'


def timed(cmd, timeout, stdin_path=None):
    """(seconds, MiB, status, number of distinct result tuples)."""
    if stdin_path:
        cmd = ['sh', '-c', f'exec "$0" "$@" < "{stdin_path}"'] + cmd
    secs, mib, rc, out = benchlib.measure(cmd, timeout)
    # qorvel pads values with tabs, sqlite3 separates them by "|"; sqlite3
    # keeps duplicates of a join, qorvel answers sets.
    tuples = {tuple(v for v in line.replace(b'|', b'\t').split(b'\t') if v)
              for line in out.splitlines()}
    return secs, mib, rc, len(tuples)


def main():
    a = benchlib.scaled_benchmark_args(__doc__.split('\n\n')[0])
    sqlite = benchlib.ensure_tool('sqlite3', 'sqlite3')
    work = benchlib.tempdir()
    print(f"{'instance':10} {'tuples':>9} {'qorvel s':>9} {'query s':>8} {'MiB':>7} "
          f"{'sqlite s':>9} {'query s':>8} {'MiB':>7} {'ratio':>6} {'q.ratio':>7}")
    for name, make in INSTANCES.items():
        if a.only and name not in a.only:
            continue
        tables, query, indexes = make(a.scale)
        dl = benchlib.write_instance(work, name + '.dl', facts(tables))
        sql = benchlib.write_instance(work, name + '.sql', schema(tables) + query + ';\n')
        base = benchlib.write_instance(work, name + '-base.sql', schema(tables) + TRIVIAL + ';\n')
        qs, qm, qrc, qrows = timed([a.qorvel, '-silent', '-FS', dl, sql], a.timeout)
        qb, _, _, _ = timed([a.qorvel, '-silent', '-FS', dl, base], a.timeout)
        if qrc not in (0, None):
            print(f'{name}: qorvel exited with status {qrc}', file=sys.stderr)
        ss = sm = sb = None
        srows = None
        if sqlite:
            load = sqlite_load(tables, indexes)
            full = benchlib.write_instance(work, name + '-sqlite.sql', load + query + ';\n')
            trivial = benchlib.write_instance(work, name + '-sqlite-base.sql', load + TRIVIAL + ';\n')
            ss, sm, _, srows = timed([sqlite, '-batch', ':memory:'], a.timeout, full)
            sb, _, _, _ = timed([sqlite, '-batch', ':memory:'], a.timeout, trivial)
        if srows is not None and qrows != srows:
            print(f'{name}: {qrows} tuples from qorvel, {srows} from sqlite3', file=sys.stderr)

        def f(v, w, p=3):
            return f'{v:{w}.{p}f}' if v is not None else f"{'-':>{w}}"
        qq = qs - qb if qs is not None and qb is not None else None
        sq = ss - sb if ss is not None and sb is not None else None
        ratio = qs / ss if qs and ss else None
        qratio = qq / sq if qq is not None and sq else None
        print(f'{name:10} {qrows:9d} {f(qs, 9)} {f(qq, 8)} {f(qm, 7, 1)} {f(ss, 9)} {f(sq, 8)} '
              f'{f(sm, 7, 1)} {f(ratio, 6, 2)} {f(qratio, 7, 2)}')
    shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    main()
