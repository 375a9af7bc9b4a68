#!/usr/bin/env python3
"""End-to-end runner: executes the cases of one case file against the built program.

A case file holds one or more cases:

    === name of the case
    args: -silent prog.dl
    --- file prog.dl
    p. q :- p.
    --- stdin
    r.
    --- stdout sets
    {p, q}
    --- stderr
    --- exit 0

`args:` is split like a shell line; `$LIBDIR` stands for the folder of the test
libraries, `$EXAMPLES` for the repository's `examples/` folder (so that the
commands of examples/README.md run on the example files as they are). Each
`--- file NAME` is written into a fresh working folder, in which the program
runs. `--- stdout` and `--- stderr` are compared exactly; an absent
one must be empty. Modifiers: `sets` compares the output as a set of lines in
which every brace group `{a, b}` is a set of atoms (for answer sets whose order
is not fixed); `contains` requires each expected line to occur in the output;
`any` does not check; `noeol` compares exactly an output whose last line has no line end
(a prompt). `--- exit N` gives the status (0 when absent).
Lines of a file before its first `===` are comments.
"""
import argparse
import os
import shlex
import subprocess
import sys
import tempfile

EXAMPLES = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'examples'))


def split_top(text):
    """Splits at commas outside parentheses, brackets, braces and quotes."""
    parts, depth, cur, quoted = [], 0, [], False
    for ch in text:
        if quoted:
            cur.append(ch)
            if ch == '"':
                quoted = False
            continue
        if ch == '"':
            quoted = True
        elif ch in '([{<':
            depth += 1
        elif ch in ')]}>':
            depth -= 1
        elif ch == ',' and depth == 0:
            parts.append(''.join(cur).strip())
            cur = []
            continue
        cur.append(ch)
    last = ''.join(cur).strip()
    if last or parts:
        parts.append(last)
    return parts


def normalise_line(line):
    """Sorts the elements of every top-level brace group of a line."""
    out, i = [], 0
    while i < len(line):
        if line[i] == '{':
            depth, j, quoted = 0, i, False
            while j < len(line):
                c = line[j]
                if quoted:
                    quoted = c != '"'
                elif c == '"':
                    quoted = True
                elif c == '{':
                    depth += 1
                elif c == '}':
                    depth -= 1
                    if depth == 0:
                        break
                j += 1
            inner = line[i + 1:j]
            out.append('{' + ', '.join(sorted(split_top(inner))) + '}')
            i = j + 1
        else:
            out.append(line[i])
            i += 1
    return ''.join(out)


def as_sets(text):
    return sorted(normalise_line(l.rstrip()) for l in text.splitlines() if l.strip())


class Case:
    def __init__(self, name, line):
        self.name, self.line = name, line
        self.args = []
        self.files = {}
        self.stdin = None
        self.expect = {'stdout': ('exact', ''), 'stderr': ('exact', '')}
        self.exit = 0


def parse(path):
    cases, cur, section, buf = [], None, None, []

    def flush():
        if cur is None or section is None:
            return
        kind, arg = section
        text = ''.join(l + '\n' for l in buf)
        if kind == 'file':
            cur.files[arg] = text
        elif kind == 'stdin':
            cur.stdin = text
        elif kind in ('stdout', 'stderr'):
            cur.expect[kind] = (arg or 'exact', text)

    with open(path, encoding='utf-8') as f:
        lines = f.read().split('\n')
    if lines and lines[-1] == '':
        lines.pop()
    for n, line in enumerate(lines, 1):
        if line.startswith('=== '):
            flush()
            cur, section, buf = Case(line[4:].strip(), n), None, []
            cases.append(cur)
        elif cur is None:
            continue
        elif line.startswith('--- '):
            flush()
            buf = []
            words = line[4:].split(None, 1)
            kind = words[0]
            arg = words[1].strip() if len(words) > 1 else ''
            if kind == 'exit':
                cur.exit = int(arg)
                section = None
            elif kind in ('file', 'stdin', 'stdout', 'stderr'):
                section = (kind, arg)
            else:
                raise SystemExit(f'{path}:{n}: unknown section {kind!r}')
        elif section is None and line.startswith('args:'):
            cur.args = shlex.split(line[5:])
        elif section is not None:
            buf.append(line)
        elif line.strip():
            raise SystemExit(f'{path}:{n}: text outside a section')
    flush()
    return cases


def check(what, mode, expected, actual):
    if mode == 'any':
        return None
    if mode == 'sets':
        ok = as_sets(expected) == as_sets(actual)
    elif mode == 'contains':
        ok = all(l in actual for l in expected.splitlines())
    elif mode == 'exact':
        ok = expected == actual
    elif mode == 'noeol':
        ok = expected[:-1] == actual
    else:
        return f'unknown mode {mode!r} for {what}'
    if ok:
        return None
    return f'{what} ({mode}) differs\n--- expected\n{expected}--- actual\n{actual}'


def run(case, qorvel, libdir):
    with tempfile.TemporaryDirectory() as tmp:
        for name, text in case.files.items():
            p = os.path.join(tmp, name)
            os.makedirs(os.path.dirname(p), exist_ok=True)
            with open(p, 'w', encoding='utf-8') as f:
                f.write(text)
        args = [a.replace('$LIBDIR', libdir).replace('$EXAMPLES', EXAMPLES) for a in case.args]
        try:
            r = subprocess.run([qorvel] + args, cwd=tmp, input=(case.stdin or '').encode(),
                               capture_output=True, timeout=60)
        except subprocess.TimeoutExpired:
            return ['timed out after 60 s']
        out = r.stdout.decode('utf-8', 'replace')
        err = r.stderr.decode('utf-8', 'replace')
        problems = []
        for what, actual in (('stdout', out), ('stderr', err)):
            mode, expected = case.expect[what]
            msg = check(what, mode, expected, actual)
            if msg:
                problems.append(msg)
        if r.returncode != case.exit:
            problems.append(f'exit status {r.returncode}, expected {case.exit}')
        return problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--qorvel', required=True)
    ap.add_argument('--libdir', default='')
    ap.add_argument('files', nargs='+')
    a = ap.parse_args()
    passed = failed = 0
    for path in a.files:
        for case in parse(path):
            problems = run(case, os.path.abspath(a.qorvel), os.path.abspath(a.libdir or '.'))
            if problems:
                failed += 1
                print(f'FAIL {path}:{case.line}: {case.name}')
                for p in problems:
                    print('  ' + p.replace('\n', '\n  '))
            else:
                passed += 1
    print(f'{passed} passed, {failed} failed')
    return 1 if failed or not passed else 0


if __name__ == '__main__':
    sys.exit(main())
