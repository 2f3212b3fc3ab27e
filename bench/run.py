#!/usr/bin/env python3
"""Benchmarks for bstset: generates the workloads, builds the release binary
and the naive peer (bench/naive.cpp), and prints one table: for each
workload the wall time and peak resident memory of bstset, its ratio to the
floor and its ratio to the naive peer.

  W1            1,000,000 commands, 70 % ADD, values uniform in [0, 1,000,000)
  sorted        1,000,000 ascending additions, then the same values removed
                in ascending order (its output is checked against the
                chain's arithmetic)
  descending    1,000,000 descending additions, then ascending removals
  local         1,000,000 commands, 70 % ADD, each value within 3 of the one
                before
  zigzag        1,000,000 additions 0, 1, -1, 2, -2, ...
  interleaved   1,000,000 additions 0, 10^7, 1, 10^7 + 1, ...
  random removal  1,000,000 ascending additions, then removed in random order
  random insertion  1,000,000 ascending even values, then 1,000,000 odd
                values in random order, each landing deep in the chain
  long lines    200 MB of "ADD n" lines each padded with 10,000 spaces; its
                twin stuck from an early "ADD 2.5"; one 300 MB line of
                "ADD 1" and NUL bytes; one of "ADD", spaces and " 7";
                300,000 numbers on one line taken by 299,999 bare "ADD"s
  long numbers  one 300 MB run of digits: zeros before a 5, or nines far
                past the int range

The floor writes bstset's own output one write(2) per line
(bench/write_floor.c), as any program that flushes every line must at least
do. Each workload is timed with standard output sent to each of three
targets, one row each: a file (truncated before each run, in bench/out), a
pipe (read by cat, which writes to /dev/null) and /dev/null; a write(2)
costs each of them something else. bstset, the floor and the naive peer alternate, best of three (of one for
the files of 200 MB and more). The naive peer descends from the root for
every command, so on the shapes that build deep chains it takes hours at a
million lines: there it is not timed, and its output is compared with
bstset's on the same family at 30,000 lines instead. Wherever it runs, its
output must equal bstset's. The deep shapes run under a 256 KiB stack.

Usage: bench/run.py [--quick] [--timeout SECONDS] [--baseline REV]
                    [--targets LIST] [NAME...]
  --quick       workloads a tenth of the size
  --timeout     the longest a single run may take (default 600); a run that
                takes longer is reported as such
  --baseline    W1 also alternates with a build of commit REV
  --targets     the output targets, a comma-separated list of file, pipe
                and null (default: all three)
  NAME...       only the workloads whose names start with one of these
Needs cmake, git, tar, a C++17 compiler and a C compiler.
"""
import argparse
import filecmp
import os
import random
import resource
import shutil
import signal
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "bench", "out")
BUILD = os.path.join(ROOT, "build-bench")
MEASURE = os.path.join(OUT, "measure")
FLOOR = os.path.join(OUT, "write_floor")
NAIVE = os.path.join(OUT, "naive")
DEEP_STACK = 256 * 1024  # bytes of stack for the deep shapes, as in tests/scale
CHECK_LINES = 30_000     # the size at which the naive peer checks deep shapes
BIG_FILE = 200_000_000   # bytes from which a file is timed once
TARGETS = ("file", "pipe", "null")
OUTPUT_FILE = os.path.join(OUT, "output-target.txt")


def cmake_build(source, build_dir):
    subprocess.run(["cmake", "-S", source, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release",
                    "-DBUILD_TESTING=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "-j", str(min(8, os.cpu_count() or 2)),
                    "--target", "bstset"], check=True, stdout=subprocess.DEVNULL)
    return os.path.join(build_dir, "bstset")


def build_baseline(rev):
    """Builds the program as it was at commit rev, from a copy of that tree."""
    build_dir = BUILD + "-baseline"
    shutil.rmtree(build_dir, ignore_errors=True)
    with tempfile.TemporaryDirectory(prefix="bstset-baseline-") as source:
        archive = subprocess.run(["git", "-C", ROOT, "archive", rev], check=True,
                                 stdout=subprocess.PIPE).stdout
        subprocess.run(["tar", "-x", "-C", source], input=archive, check=True)
        return cmake_build(source, build_dir)


def build():
    bstset = cmake_build(ROOT, BUILD)
    for tool in ("write_floor", "measure"):
        subprocess.run(["cc", "-O2", "-o", os.path.join(OUT, tool),
                        os.path.join(ROOT, "bench", tool + ".c")], check=True)
    # The peer gets the same optimisation as bstset's release build.
    subprocess.run(["c++", "-std=c++17", "-O3", "-o", NAIVE,
                    os.path.join(ROOT, "bench", "naive.cpp")], check=True)
    return bstset


class TimedOut(Exception):
    pass


def measure(argv, stdout_path=os.devnull, stack=None, timeout=None, target=None):
    """Runs argv under bench/measure.c, with a stack limit of `stack` bytes
    if given, its standard output to `stdout_path` or, given a target, to
    that target; returns (wall seconds, peak RSS in MiB, exit status)."""
    if target == "pipe":
        sink = subprocess.Popen(["cat"], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL)
        try:
            return measure_into(argv, sink.stdin, stack, timeout)
        finally:
            sink.stdin.close()
            sink.wait()
    if target == "file":
        stdout_path = OUTPUT_FILE
    with open(stdout_path, "wb") as out:
        return measure_into(argv, out, stack, timeout)


def measure_into(argv, out, stack, timeout):
    def set_up():
        os.setsid()  # a group of its own, so that a timeout ends all of it
        if stack is not None:
            hard = resource.getrlimit(resource.RLIMIT_STACK)[1]
            resource.setrlimit(resource.RLIMIT_STACK, (stack, hard))
    run = subprocess.Popen([MEASURE] + argv, stdout=out, stdin=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, preexec_fn=set_up)
    try:
        _, err = run.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(run.pid, signal.SIGKILL)
        run.communicate()
        raise TimedOut()
    wall, rss, status = err.decode().split()[-3:]
    return float(wall), int(rss) / 1024.0, int(status)


def alternate(commands, rounds, timeout, target):
    """Runs each (argv, stack) in turn, `rounds` times over, its output to
    `target`, so that all see the same machine; returns the best run of
    each."""
    runs = [[] for _ in commands]
    for _ in range(rounds):
        for i, (argv, stack) in enumerate(commands):
            runs[i].append(measure(argv, stack=stack, timeout=timeout, target=target))
    return [min(r) for r in runs]


# ---- workloads --------------------------------------------------------------

def w1(n, rng):
    for _ in range(n):
        yield ("ADD %d" if rng.random() < 0.7 else "DEL %d") % rng.randrange(1_000_000)


def sorted_run(n, rng):
    for i in range(1, n + 1):
        yield "ADD %d" % i
    for i in range(1, n + 1):
        yield "DEL %d" % i


def sorted_expected(n):
    """What `sorted` must print: value i joins the chain at depth i; each
    removal takes the last occurrence of the smallest value."""
    for i in range(1, n + 1):
        yield "ADD %d\nb[%d] == %d\nb(%d) == 1" % (i, i, i, i)
    for i in range(1, n + 1):
        yield "DEL %d\nb[%d] == -1\nb(%d) == 0" % (i, i, i)


def descending(n, rng):
    for i in range(n, 0, -1):
        yield "ADD %d" % i
    for i in range(1, n + 1):
        yield "DEL %d" % i


def local(n, rng):
    v = 0
    for _ in range(n):
        v += rng.randint(-3, 3)
        yield ("ADD %d" if rng.random() < 0.7 else "DEL %d") % v


def zigzag(n, rng):
    yield "ADD 0"
    for i in range(1, (n + 1) // 2 + 1):
        yield "ADD %d" % i
        yield "ADD %d" % -i


def interleaved(n, rng):
    for i in range(n // 2):
        yield "ADD %d" % i
        yield "ADD %d" % (10_000_000 + i)


def random_removal(n, rng):
    values = list(range(1, n + 1))
    for v in values:
        yield "ADD %d" % v
    rng.shuffle(values)
    for v in values:
        yield "DEL %d" % v


def random_insertion(n, rng):
    for i in range(n):
        yield "ADD %d" % (2 * i)
    odds = list(range(1, 2 * n, 2))
    rng.shuffle(odds)
    for v in odds:
        yield "ADD %d" % v


def write_lines(path, lines):
    with open(path, "w", newline="\n") as f:
        for line in lines:
            f.write(line)
            f.write("\n")


def write_padded(path, lines, stuck):
    pad = " " * 10_000
    with open(path, "w") as f:
        for i in range(lines):
            f.write(("ADD 2.5" if stuck and i == 1 else "ADD %d" % i) + pad + "\n")


def write_one_line(path, head, fill, megabytes, tail):
    with open(path, "wb") as f:
        f.write(head)
        chunk = fill * 1_000_000
        for _ in range(megabytes):
            f.write(chunk)
        f.write(tail)


def write_numbers_line(path, n, rng):
    numbers = " ".join(str(rng.randrange(1_000_000)) for _ in range(n))
    write_lines(path, ["ADD " + numbers] + ["ADD"] * (n - 1))


# name: (command generator or None, lines at full size, naive peer timed at
# full size, deep stack); None: a file writer in FILES.
FAMILIES = [
    ("W1", w1, 1_000_000, True, False),
    ("sorted", sorted_run, 1_000_000, False, True),
    ("descending", descending, 1_000_000, False, True),
    ("local", local, 1_000_000, True, True),
    ("zigzag", zigzag, 1_000_000, False, True),
    ("interleaved", interleaved, 1_000_000, False, True),
    ("random removal", random_removal, 1_000_000, False, True),
    ("random insertion", random_insertion, 1_000_000, False, True),
]

# name: writer(path, scale, rng)
FILES = [
    ("long lines: padded", lambda p, s, r: write_padded(p, 200_000_000 // s // 10_012, False)),
    ("long lines: padded, stuck", lambda p, s, r: write_padded(p, 200_000_000 // s // 10_012, True)),
    ("long lines: NUL bytes", lambda p, s, r: write_one_line(p, b"ADD 1", b"\0", 300 // s, b"\nDEL 1\n")),
    ("long lines: spaces", lambda p, s, r: write_one_line(p, b"ADD", b" ", 300 // s, b" 7\nDEL 7\n")),
    ("long lines: numbers", lambda p, s, r: write_numbers_line(p, 300_000 // s, r)),
    ("long numbers: zeros", lambda p, s, r: write_one_line(p, b"ADD -", b"0", 300 // s, b"5\nDEL -5\n")),
    ("long numbers: nines", lambda p, s, r: write_one_line(p, b"ADD ", b"9", 300 // s, b"\nADD 4\n")),
]


def file_name(name, suffix=""):
    return os.path.join(OUT, name.replace(":", "").replace(",", "").replace(" ", "-")
                        + suffix + ".txt")


def generate(scale, wanted):
    """Writes every wanted workload; returns [(name, path, naive timed, stack,
    check path or None)]."""
    workloads = []
    for name, commands, lines, naive_timed, deep in FAMILIES:
        if not wanted(name):
            continue
        rng = random.Random(20261222)
        path = file_name(name)
        write_lines(path, commands(lines // scale, rng))
        check = None
        if not naive_timed:
            check = file_name(name, "-check")
            write_lines(check, commands(CHECK_LINES, random.Random(1)))
        workloads.append((name, path, naive_timed, DEEP_STACK if deep else None, check))
    for name, writer in FILES:
        if not wanted(name):
            continue
        path = file_name(name)
        writer(path, scale, random.Random(20261222))
        workloads.append((name, path, True, None, None))
    return workloads


def matches(path, lines):
    with open(path) as f:
        return f.read() == "".join(line + "\n" for line in lines)


def same_output(bstset, path, stack, timeout):
    """Runs bstset and the naive peer on path; tells whether both print the
    same."""
    ours, theirs = path + ".out", path + ".naive.out"
    measure([bstset, path], ours, stack, timeout)
    measure([NAIVE, path], theirs, stack, timeout)
    return filecmp.cmp(ours, theirs, shallow=False)


# ---- the table ----------------------------------------------------------------

HEADER = "%-27s %-6s %8s %9s %9s %8s %9s %8s  %s"
ROW = "%-27s %-6s %8.1f %9.3f %9.1f %8s %9s %8s  %s"


def ratio(a, b):
    return "%.2f" % (a / b) if b else "-"


def run_workload(bstset, baseline, workload, timeout, targets):
    name, path, naive_timed, stack, check = workload
    size = os.path.getsize(path)
    notes = []
    captured = path + ".out"
    try:
        measure([bstset, path], captured, stack, timeout)
    except TimedOut:
        print(HEADER % (name, "-", "%.1f" % (size / 1e6), "> %d" % timeout, "-", "-", "-", "-",
                        "bstset took longer than the timeout"))
        return
    if name == "sorted":
        lines = sum(1 for _ in open(path)) // 2
        if not matches(captured, sorted_expected(lines)):
            notes.append("OUTPUT DIFFERS FROM THE CHAIN'S ARITHMETIC")
    if naive_timed:
        naive_out = path + ".naive.out"
        try:
            measure([NAIVE, path], naive_out, stack, timeout)
            if not filecmp.cmp(captured, naive_out, shallow=False):
                notes.append("OUTPUT DIFFERS FROM THE NAIVE PEER'S")
        except TimedOut:
            notes.append("the naive peer took longer than %d s" % timeout)
            naive_timed = False
        os.remove(naive_out)
    elif check:
        if same_output(bstset, check, stack, timeout):
            notes.append("naive peer not timed (deep chains); same output at %d lines"
                         % CHECK_LINES)
        else:
            notes.append("OUTPUT DIFFERS FROM THE NAIVE PEER'S at %d lines" % CHECK_LINES)
    commands = [([bstset, path], stack), ([FLOOR, captured], None)]
    if naive_timed:
        commands.append(([NAIVE, path], stack))
    if name == "W1" and baseline:
        commands.append(([baseline[0], path], stack))
    rounds = 1 if size >= BIG_FILE // 10 else 3
    for target in targets:
        row_notes = list(notes)
        timed = naive_timed
        try:
            results = alternate(commands, rounds, timeout, target)
        except TimedOut:
            results = alternate(commands[:2], rounds, timeout, target)
            row_notes.append("the naive peer took longer than %d s" % timeout)
            timed = False
        (wall, rss, status), (floor, _, _) = results[:2]
        naive = results[2][0] if timed else None
        if status != 0:
            row_notes.append("exit status %d" % status)
        if name == "W1" and baseline:
            row_notes.append("%.2f of %s" % (wall / results[-1][0], baseline[1]))
        # A floor of a few lines says nothing: the ratio is shown for real output.
        print(ROW % (name, target, size / 1e6, wall, rss,
                     ratio(wall, floor) if floor >= 0.01 else "-",
                     "%.3f" % naive if naive else "-", ratio(wall, naive) if naive else "-",
                     "; ".join(row_notes)))
        sys.stdout.flush()
    os.remove(captured)
    if os.path.exists(OUTPUT_FILE):
        os.remove(OUTPUT_FILE)


def workload_names():
    return [name for name, *_ in FAMILIES] + [name for name, _ in FILES]


def parse_arguments(argv):
    """The command line, refused before anything is built or written when a
    name matches no workload; --help prints this file's description."""
    usage = __doc__[__doc__.index("Usage: ") + len("Usage: "):__doc__.index("\n  --quick")]
    parser = argparse.ArgumentParser(prog="bench/run.py", usage=usage.strip("\n"),
                                     add_help=False)
    parser.add_argument("-h", "--help", action="store_true")
    parser.add_argument("--quick", action="store_true")
    parser.add_argument("--timeout", type=int, default=600)
    parser.add_argument("--baseline")
    parser.add_argument("--targets", default=",".join(TARGETS))
    parser.add_argument("names", nargs="*")
    args = parser.parse_args(argv)
    if args.help:
        print(__doc__.strip())
        sys.exit(0)
    args.targets = args.targets.split(",")
    if any(t not in TARGETS for t in args.targets):
        parser.error("--targets takes a list of: " + ", ".join(TARGETS))
    known = workload_names()
    for name in args.names:
        if not any(workload.startswith(name) for workload in known):
            parser.error("no workload's name starts with '%s'; the workloads are %s"
                         % (name, ", ".join("'%s'" % workload for workload in known)))
    return args


def main():
    args = parse_arguments(sys.argv[1:])
    scale = 10 if args.quick else 1
    timeout, baseline_rev, targets, names = args.timeout, args.baseline, args.targets, args.names
    os.makedirs(OUT, exist_ok=True)
    bstset = build()
    baseline = (build_baseline(baseline_rev), baseline_rev) if baseline_rev else None
    workloads = generate(scale, lambda name: not names or any(name.startswith(n) for n in names))
    print("machine: %s, %d cores" % (os.uname().machine, os.cpu_count() or 0))
    with open("/proc/cpuinfo") as f:
        model = next((l.split(":", 1)[1].strip() for l in f if l.startswith("model name")), "?")
    print("cpu: %s" % model)
    print(HEADER % ("workload", "output", "input MB", "wall s", "peak MiB", "/ floor",
                    "naive s", "/ naive", "notes"))
    for workload in workloads:
        run_workload(bstset, baseline, workload, timeout, targets)


if __name__ == "__main__":
    main()
