#!/usr/bin/env python3
"""Ratios measured in alternating pairs: each pair runs one command and then
the other on the same machine moments apart, and the ratio is taken pair by
pair, so that a drift in the machine's speed moves both. Prints, for every
output target, the median ratio with its smallest and largest:

  trace W1      bstset-shape --format trace on W1 (bench/w1.sh), against
                the same command built from commit REV
  trace chain   the same on 1,000,000 ascending additions, a chain
  W1 floor      bstset on W1, against bench/write_floor.c writing the same
                output one write(2) per line

The traces are compared before anything is timed: this tree's, but for its
last two columns (height and leaves), must be the baseline's to the byte.

Usage: bench/ratios.py [--pairs N] [--pin CPU] [--baseline REV]
                       [--targets LIST] [--quick]
  --pairs     pairs per ratio (default 7)
  --pin       runs everything on that one processor
  --baseline  the commit the trace is measured against (default 95f5069,
              the last one before the trace's height and leaves columns)
  --targets   a comma-separated list of file and pipe (default both)
  --quick     workloads a tenth of the size
Needs cmake, git, tar, a C++17 compiler and a C compiler.
"""
import argparse
import itertools
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run  # noqa: E402  (the workloads' generators and the timer)

BASELINE = "95f5069"
TARGETS = ("file", "pipe")


def build_tree(source, build_dir):
    """Builds bstset and bstset-shape of `source` in release mode."""
    subprocess.run(["cmake", "-S", source, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release",
                    "-DBUILD_TESTING=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "-j", str(min(8, os.cpu_count() or 2)),
                    "--target", "bstset", "bstset-shape"], check=True,
                   stdout=subprocess.DEVNULL)
    return os.path.join(build_dir, "bstset"), os.path.join(build_dir, "bstset-shape")


def build_revision(rev):
    with tempfile.TemporaryDirectory(prefix="bstset-baseline-") as source:
        archive = subprocess.run(["git", "-C", run.ROOT, "archive", rev], check=True,
                                 stdout=subprocess.PIPE).stdout
        subprocess.run(["tar", "-x", "-C", source], input=archive, check=True)
        build_dir = run.BUILD + "-" + rev
        shutil.rmtree(build_dir, ignore_errors=True)
        return build_tree(source, build_dir)


def same_columns(a, b, scratch):
    """Tells whether the trace that a writes, but for its last two columns,
    is the one that b writes."""
    outputs = [scratch + ".a", scratch + ".b"]
    for argv, path in zip((a, b), outputs):
        run.measure(argv, path)
    with open(outputs[0], "rb") as ours, open(outputs[1], "rb") as theirs:
        same = all(mine is not None and old is not None
                   and mine.rstrip(b"\n").rsplit(b"\t", 2)[0] == old.rstrip(b"\n")
                   for mine, old in itertools.zip_longest(ours, theirs))
    for path in outputs:
        os.remove(path)
    return same


def pairs(a, b, count, target):
    """Runs a, then b, `count` times over; returns each command's seconds
    and the ratios a/b pair by pair."""
    seconds_a, seconds_b, ratios = [], [], []
    for _ in range(count):
        wall_a = run.measure(a, target=target)[0]
        wall_b = run.measure(b, target=target)[0]
        seconds_a.append(wall_a)
        seconds_b.append(wall_b)
        ratios.append(wall_a / wall_b)
    return seconds_a, seconds_b, ratios


ROW = "%-12s %-6s %9.3f %9.3f %8.2f %8.2f %8.2f  %s"
HEADER = "%-12s %-6s %9s %9s %8s %8s %8s  %s"


def main():
    parser = argparse.ArgumentParser(usage=__doc__.split("Usage: ")[1].split("\n  --")[0])
    parser.add_argument("--pairs", type=int, default=7)
    parser.add_argument("--pin", type=int)
    parser.add_argument("--baseline", default=BASELINE)
    parser.add_argument("--targets", default=",".join(TARGETS))
    parser.add_argument("--quick", action="store_true")
    args = parser.parse_args()
    targets = args.targets.split(",")
    if any(t not in TARGETS for t in targets):
        parser.error("--targets takes a list of: " + ", ".join(TARGETS))
    if args.pin is not None:
        os.sched_setaffinity(0, {args.pin})  # every child inherits it
    count, rev, scale = args.pairs, args.baseline, 10 if args.quick else 1
    os.makedirs(run.OUT, exist_ok=True)
    bstset, shape = build_tree(run.ROOT, run.BUILD)
    _, old_shape = build_revision(rev)
    subprocess.run(["cc", "-O2", "-o", run.FLOOR, os.path.join(run.ROOT, "bench", "write_floor.c")],
                   check=True)
    subprocess.run(["cc", "-O2", "-o", run.MEASURE, os.path.join(run.ROOT, "bench", "measure.c")],
                   check=True)

    w1 = os.path.join(run.OUT, "ratios-w1.txt")
    with open(w1, "w") as out:
        subprocess.run(["sh", os.path.join(run.ROOT, "bench", "w1.sh"), str(1_000_000 // scale)],
                       stdout=out, check=True)
    chain = os.path.join(run.OUT, "ratios-chain.txt")
    run.write_lines(chain, ("ADD %d" % v for v in range(1, 1_000_000 // scale + 1)))
    w1_output = os.path.join(run.OUT, "ratios-w1-output.txt")
    run.measure([bstset, w1], w1_output)

    trace = ["--format", "trace"]
    comparisons = [
        ("trace W1", [shape] + trace + [w1], [old_shape] + trace + [w1], rev),
        ("trace chain", [shape] + trace + [chain], [old_shape] + trace + [chain], rev),
        ("W1 floor", [bstset, w1], [run.FLOOR, w1_output], "write_floor"),
    ]
    print("machine: %s, %d cores; %d pairs a ratio%s" % (
        os.uname().machine, os.cpu_count() or 0, count,
        ", pinned to cpu %d" % args.pin if args.pin is not None else ""))
    print(HEADER % ("what", "output", "A s", "B s", "A/B", "min", "max", "B"))
    for name, a, b, against in comparisons:
        if name.startswith("trace") and not same_columns(a, b, os.path.join(run.OUT, "ratios")):
            print("%-12s OUTPUT DIFFERS FROM %s'S" % (name, rev))
            continue
        for target in targets:
            seconds_a, seconds_b, ratios = pairs(a, b, count, target)
            print(ROW % (name, target, statistics.median(seconds_a),
                         statistics.median(seconds_b), statistics.median(ratios),
                         min(ratios), max(ratios), against))
            sys.stdout.flush()
    for path in (w1, chain, w1_output, run.OUTPUT_FILE):
        if os.path.exists(path):
            os.remove(path)


if __name__ == "__main__":
    main()
