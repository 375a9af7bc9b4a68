#!/usr/bin/env python3
"""Writes fuzz seeds for one target from the end-to-end cases.

    seeds.py CASES OUT [parser|pipeline|sql|plan|diag]

For the parser and the pipeline, every main-language `--- file NAME` and every
`--- stdin` of every case becomes one seed. For a front-end target, each case
that has that front-end's files becomes one seed: an option byte (cycling over
the target's option table, see fuzz_<target>.cpp), then the case's files in the
order the target expects, joined by `%%%%` lines. Seeds are named by their
content hash.
"""
import hashlib
import pathlib
import sys

FRONTEND = ('.sql', '.plan', '.hyp', '.obs', '.so', '.cpp')
# Per front-end target: the suffix of each file of an input, in order, and the
# size of its option table.
TARGETS = {
    'sql': (['.dl', '.sql'], 4),
    'plan': (['.dl', '.plan'], 10),
    'diag': (['.dl', '.hyp', '.obs'], 8),
}
SEPARATOR = '%%%%\n'


def cases(case_file):
    """Yields the files (name -> text) and stdin text of each case."""
    files, stdin, block, name = {}, None, None, None
    started = False

    def close():
        nonlocal block, name, stdin
        if block is not None and name is not None:
            if name == '-':
                stdin = ''.join(block)
            else:
                files[name] = ''.join(block)
        block, name = None, None

    for line in case_file.read_text().splitlines(keepends=True):
        if line.startswith('=== '):
            close()
            if started:
                yield files, stdin
            files, stdin, started = {}, None, True
            continue
        if line.startswith('--- ') or line.startswith('args:'):
            close()
            if line.startswith('--- file '):
                block, name = [], line[len('--- file '):].strip()
            elif line.strip() == '--- stdin':
                block, name = [], '-'
            continue
        if block is not None:
            block.append(line)
    close()
    if started:
        yield files, stdin


def seeds(cases_dir, target):
    count = 0
    for case_file in sorted(cases_dir.rglob('*.case')):
        for files, stdin in cases(case_file):
            if target in TARGETS:
                suffixes, options = TARGETS[target]
                if not any(n.endswith(suffixes[-1] if target != 'diag' else '.hyp') for n in files):
                    continue
                parts = []
                for suffix in suffixes:
                    text = ''.join(t for n, t in sorted(files.items()) if n.endswith(suffix))
                    parts.append(text if text.endswith('\n') or not text else text + '\n')
                yield bytes([count % options]) + SEPARATOR.join(parts).encode()
                count += 1
            else:
                texts = [t for n, t in files.items() if not n.endswith(FRONTEND)]
                if stdin is not None:
                    texts.append(stdin)
                for text in texts:
                    if text.strip():
                        yield text.encode()


def main():
    cases_dir, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    target = sys.argv[3] if len(sys.argv) > 3 else 'pipeline'
    out.mkdir(parents=True, exist_ok=True)
    count = 0
    for data in seeds(cases_dir, target):
        (out / hashlib.sha1(data).hexdigest()).write_bytes(data)
        count += 1
    print(f'{count} seeds for {target} from {cases_dir}')


if __name__ == '__main__':
    main()
