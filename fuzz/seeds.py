#!/usr/bin/env python3
"""Writes the main-language programs of the end-to-end cases into a seed folder.

Every `--- file NAME` of every case (front-end inputs excepted) and every
`--- stdin` becomes one seed file named by its content hash.
"""
import hashlib
import pathlib
import sys

SKIP = ('.sql', '.plan', '.hyp', '.obs', '.so', '.cpp')


def programs(case_file):
    block, name = None, None
    for line in case_file.read_text().splitlines(keepends=True):
        if line.startswith('=== ') or line.startswith('--- ') or line.startswith('args:'):
            if block is not None and name is not None:
                yield ''.join(block)
            block, name = None, None
            if line.startswith('--- file '):
                fname = line[len('--- file '):].strip()
                if not fname.endswith(SKIP):
                    block, name = [], fname
            elif line.strip() == '--- stdin':
                block, name = [], '-'
            continue
        if block is not None:
            block.append(line)
    if block is not None and name is not None:
        yield ''.join(block)


def main():
    cases, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    count = 0
    for case_file in sorted(cases.rglob('*.case')):
        for text in programs(case_file):
            if text.strip():
                digest = hashlib.sha1(text.encode()).hexdigest()
                (out / digest).write_text(text)
                count += 1
    print(f'{count} seeds from {cases}')


if __name__ == '__main__':
    main()
