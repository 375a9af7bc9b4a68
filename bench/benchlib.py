"""Shared helpers of the benchmark scripts: run a command on an instance and
report wall time and peak memory, for qorvel and for clingo on the same instance.

Each benchmark script generates its instances (in both syntaxes where they
differ), calls `measure` for each system and prints one table row per
instance with `report`. Speed is measured here only, never by the test suite.
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_QORVEL = os.path.join(ROOT, 'build', 'qorvel')


def ensure_tool(binary, package):
    """Returns the path of `binary`, installing the Debian `package` when root."""
    path = shutil.which(binary)
    if path:
        return path
    if os.geteuid() == 0:
        subprocess.run(['apt-get', 'install', '-y', '-qq', package],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return shutil.which(binary)
    return None


def ensure_clingo():
    """Returns the clingo binary, installing Debian's gringo package when root."""
    return ensure_tool('clingo', 'gringo')


def random_arcs(nodes, arcs, seed):
    """The sorted arcs (a, b), a != b, of a random directed graph, the same for a given seed."""
    rng = random.Random(seed)
    seen = set()
    while len(seen) < arcs:
        a, b = rng.randrange(nodes), rng.randrange(nodes)
        if a != b:
            seen.add((a, b))
    return sorted(seen)


def measure(cmd, timeout=600):
    """Runs cmd and returns (seconds, peak RSS in MiB, exit status, stdout).

    Peak memory comes from GNU time (Debian package `time`), whose own small
    process is the one that forks the command: a child's peak counts the
    memory of the process it was forked from, so forking from this Python
    process would put a floor of its size under every figure."""
    gnu_time = ensure_tool('/usr/bin/time', 'time') or ensure_tool('time', 'time')
    if gnu_time is None:
        raise SystemExit('bench: GNU time (Debian package time) is needed to measure memory')
    with tempfile.NamedTemporaryFile(prefix='qorvel-bench-rss-') as rss:
        start = time.time()
        try:
            run = subprocess.run([gnu_time, '-q', '-f', '%M', '-o', rss.name] + cmd,
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=timeout)
        except subprocess.TimeoutExpired:
            return None, None, None, b''
        secs = time.time() - start
        lines = open(rss.name).read().split()
    rss_kib = int(lines[-1]) if lines and lines[-1].isdigit() else 0
    return secs, rss_kib / 1024.0, run.returncode, run.stdout


def write_instance(directory, name, text):
    path = os.path.join(directory, name)
    with open(path, 'w') as f:
        f.write(text)
    return path


def report(rows):
    """Prints rows of (instance, q_secs, q_mib, c_secs, c_mib) with the time ratio."""
    print(f"{'instance':34} {'qorvel s':>9} {'MiB':>7} {'clingo s':>9} {'MiB':>7} {'ratio':>6}")
    for name, qs, qm, cs, cm in rows:
        def fmt(v, w, p):
            return f'{v:{w}.{p}f}' if v is not None else f"{'-':>{w}}"
        ratio = f'{qs / cs:6.2f}' if qs is not None and cs else f"{'-':>6}"
        print(f'{name:34} {fmt(qs, 9, 3)} {fmt(qm, 7, 1)} {fmt(cs, 9, 3)} {fmt(cm, 7, 1)} {ratio}')


def tempdir():
    return tempfile.mkdtemp(prefix='qorvel-bench-')


def search_benchmark_setup(timeout):
    """The command line shared by the search benchmarks (--qorvel, --timeout with the
    given default, --quick), clingo installed when missing, and a fresh folder for the
    instances. Returns (arguments, clingo path, folder)."""
    ap = argparse.ArgumentParser()
    ap.add_argument('--qorvel', default=DEFAULT_QORVEL)
    ap.add_argument('--timeout', type=int, default=timeout)
    ap.add_argument('--quick', action='store_true')
    args = ap.parse_args()
    return args, ensure_clingo(), tempdir()


def scaled_benchmark_args(description):
    """The command line of the benchmarks whose instances take a size factor: --qorvel,
    --only NAME..., --scale and --timeout."""
    ap = argparse.ArgumentParser(description=description,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--qorvel', default=DEFAULT_QORVEL)
    ap.add_argument('--only', nargs='*', default=None)
    ap.add_argument('--scale', type=float, default=1.0, help='size factor of every instance')
    ap.add_argument('--timeout', type=int, default=600)
    return ap.parse_args()


def run_grounding_benchmark(instances, peer_syntax, description):
    """The command line shared by the grounding benchmarks: each instance maker takes a
    size factor and returns the program in our syntax; `peer_syntax` turns it into
    clingo's. qorvel runs with -instantiate, clingo with --mode=gringo."""
    args = scaled_benchmark_args(description)
    clingo = ensure_clingo()
    work = tempdir()
    rows = []
    for name, make in instances.items():
        if args.only and name not in args.only:
            continue
        text = make(args.scale)
        ours = write_instance(work, name + '.dl', text)
        peer = write_instance(work, name + '.lp', peer_syntax(text))
        qs, qm, qrc, _ = measure([args.qorvel, '-silent', '-instantiate', ours], args.timeout)
        if qrc not in (0, None):
            print(f'{name}: qorvel exited with status {qrc}', file=sys.stderr)
        cs = cm = None
        if clingo:
            cs, cm, _, _ = measure([clingo, '--mode=gringo', peer], args.timeout)
        rows.append((name, qs, qm, cs, cm))
    report(rows)


def random_graph_facts(nodes, degree, seed):
    """node/1 and edge/2 facts of a random undirected graph (edges as X < Y) with
    nodes * degree / 2 edges, the same for a given seed."""
    rng = random.Random(seed)
    edges = set()
    while len(edges) < nodes * degree // 2:
        a, b = rng.randrange(nodes), rng.randrange(nodes)
        if a != b:
            edges.add((min(a, b), max(a, b)))
    facts = ''.join(f'node({i}).\n' for i in range(nodes))
    return facts + ''.join(f'edge({a},{b}).\n' for a, b in sorted(edges))
