#!/usr/bin/env python3
"""Benchmarks for bstset: generates the workloads, builds the release binary,
and prints the wall time and peak resident memory of each run.

  W1  1,000,000 random commands, 70 % ADD, values uniform in [0, 1,000,000)
  W2  30,000 ascending additions: a chain 30,000 levels deep
  chain removal  20,000 descending additions, then removal in ascending order
  W3  200 MB of "ADD n" lines, each followed by 10,000 spaces, and its twin
      that is stuck from an early "ADD 2.5" on, and a stuck file whose next
      line is a single 200 MB line
  W4  300,000 numbers on the first line, taken by 299,999 bare "ADD" lines
  W5  1,000,000 ascending additions, then the same values removed in
      ascending order; its output is checked against the chain's arithmetic
  W6  1,000,000 commands, 70 % ADD, each value a random step of at most 3
      from the one before
  W7  one 300 MB line: "ADD 1" and NUL bytes, or "ADD", spaces and " 7"

W1, W2, chain removal, W5 and W6 run beside their floor, the same output
bytes written one line per write(2) (bench/write_floor.c): the two alternate,
best of three each, and the ratio is printed. The chains run under a 256 KiB
stack. With --baseline REV, W1 also alternates with a build of the commit
REV, and the ratio to it is printed.

Usage: bench/run.py [--quick] [--baseline REV]
  --quick: workloads a tenth of the size
Needs cmake, git, tar, a C++17 compiler and a C compiler.
"""
import os
import random
import resource
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "bench", "out")
BUILD = os.path.join(ROOT, "build-bench")


def cmake_build(source, build_dir):
    subprocess.run(["cmake", "-S", source, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release",
                    "-DBUILD_TESTING=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "-j", str(os.cpu_count() or 2)],
                   check=True, stdout=subprocess.DEVNULL)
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
    tools = []
    for tool in ("write_floor", "measure"):
        tools.append(os.path.join(OUT, tool))
        subprocess.run(["cc", "-O2", "-o", tools[-1],
                        os.path.join(ROOT, "bench", tool + ".c")], check=True)
    return bstset, tools[0]


MEASURE = os.path.join(OUT, "measure")  # built by build()
CHAIN_STACK = 256 * 1024  # bytes of stack for the chains, as in tests/scale


def measure(argv, stdout_path=os.devnull, stack=None):
    """Runs argv under bench/measure.c, with a stack limit of `stack` bytes
    if given; returns (wall seconds, peak RSS in MiB, exit status)."""
    def limit_stack():
        if stack is not None:
            hard = resource.getrlimit(resource.RLIMIT_STACK)[1]
            resource.setrlimit(resource.RLIMIT_STACK, (stack, hard))
    with open(stdout_path, "wb") as out:
        done = subprocess.run([MEASURE] + argv, stdout=out, stdin=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, check=True, preexec_fn=limit_stack)
    wall, rss, status = done.stderr.decode().split()[-3:]
    return float(wall), int(rss) / 1024.0, int(status)


def alternate(commands, rounds=3):
    """Runs each (argv, stack) in turn, `rounds` times over, so that all see
    the same machine; returns the best run of each."""
    runs = [[] for _ in commands]
    for _ in range(rounds):
        for i, (argv, stack) in enumerate(commands):
            runs[i].append(measure(argv, stack=stack))
    return [min(r) for r in runs]


def write_lines(path, lines):
    with open(path, "w", newline="\n") as f:
        for line in lines:
            f.write(line)
            f.write("\n")


def generate(scale):
    files = {}
    rng = random.Random(20261222)
    n1 = 1_000_000 // scale
    path = os.path.join(OUT, "w1.txt")
    write_lines(path, ("ADD %d" % rng.randrange(1_000_000) if rng.random() < 0.7
                       else "DEL %d" % rng.randrange(1_000_000) for _ in range(n1)))
    files["W1"] = path

    path = os.path.join(OUT, "w2.txt")
    write_lines(path, ("ADD %d" % i for i in range(1, 30_000 // scale + 1)))
    files["W2"] = path

    n = 20_000 // scale
    path = os.path.join(OUT, "chain-removal.txt")
    write_lines(path, ["ADD %d" % i for i in range(n, 0, -1)] +
                ["DEL %d" % i for i in range(1, n + 1)])
    files["chain removal"] = path

    pad = " " * 10_000
    lines = 200_000_000 // scale // (len(pad) + 12)
    for name, stuck in (("W3", False), ("W3 stuck", True)):
        path = os.path.join(OUT, "w3-stuck.txt" if stuck else "w3.txt")
        def w3():
            for i in range(lines):
                yield ("ADD 2.5" + pad) if stuck and i == 1 else ("ADD %d" % i + pad)
        write_lines(path, w3())
        files[name] = path

    path = os.path.join(OUT, "w3-one-line.txt")
    with open(path, "w") as f:
        f.write("ADD 1\nADD 2.5\nADD 3")
        chunk = " " * 1_000_000
        for _ in range(200 // scale):
            f.write(chunk)
        f.write("\nDEL 1\n")
    files["W3 stuck, one line"] = path

    n4 = 300_000 // scale
    path = os.path.join(OUT, "w4.txt")
    numbers = " ".join(str(rng.randrange(1_000_000)) for _ in range(n4))
    write_lines(path, ["ADD " + numbers] + ["ADD"] * (n4 - 1))
    files["W4"] = path

    path = os.path.join(OUT, "w5.txt")
    write_lines(path, w5_commands(1_000_000 // scale))
    files["W5"] = path

    path = os.path.join(OUT, "w6.txt")
    def w6():
        v = 0
        for _ in range(1_000_000 // scale):
            v += rng.randint(-3, 3)
            yield ("ADD %d" if rng.random() < 0.7 else "DEL %d") % v
    write_lines(path, w6())
    files["W6"] = path

    for name, head, fill, tail in (("W7 NUL bytes", b"ADD 1", b"\0", b""),
                                   ("W7 spaces", b"ADD", b" ", b" 7")):
        path = os.path.join(OUT, "w7-%s.txt" % name.split()[1].lower())
        with open(path, "wb") as f:
            f.write(head)
            chunk = fill * 1_000_000
            for _ in range(300 // scale):
                f.write(chunk)
            f.write(tail + b"\nDEL 1\n")
        files[name] = path
    return files


def w5_commands(n):
    for i in range(1, n + 1):
        yield "ADD %d" % i
    for i in range(1, n + 1):
        yield "DEL %d" % i


def w5_expected(n):
    """What W5 must print: value i joins the chain at depth i; each removal
    takes the last occurrence of the smallest value; nothing is left."""
    for i in range(1, n + 1):
        yield "ADD %d\nb[%d] == %d\nb(%d) == 1" % (i, i, i, i)
    for i in range(1, n + 1):
        yield "DEL %d\nb[%d] == -1\nb(%d) == 0" % (i, i, i)


def matches(path, lines):
    with open(path) as f:
        return f.read() == "".join(line + "\n" for line in lines)


def report(name, wall, rss, status, size):
    shown = "-" if size is None else "%.1f" % size
    print("%-22s %10.3f %10.1f %12s" % (name, wall, rss, shown))
    if status != 0:
        print("%s: exit status %d" % (name, status))


# The workloads measured beside their floor, and which run in a small stack.
BESIDE_FLOOR = {"W1": None, "W2": CHAIN_STACK, "chain removal": CHAIN_STACK,
                "W5": CHAIN_STACK, "W6": None}


def main():
    scale = 10 if "--quick" in sys.argv else 1
    baseline_rev = None
    if "--baseline" in sys.argv:
        baseline_rev = sys.argv[sys.argv.index("--baseline") + 1]
    os.makedirs(OUT, exist_ok=True)
    bstset, floor = build()
    baseline = build_baseline(baseline_rev) if baseline_rev else None
    files = generate(scale)
    print("machine: %s, %d cores" % (os.uname().machine, os.cpu_count() or 0))
    with open("/proc/cpuinfo") as f:
        model = next((l.split(":", 1)[1].strip() for l in f if l.startswith("model name")), "?")
    print("cpu: %s" % model)
    print("%-22s %10s %10s %12s" % ("workload", "wall s", "peak MiB", "input MB"))
    for name, path in files.items():
        size = os.path.getsize(path) / 1e6
        if name not in BESIDE_FLOOR:
            wall, rss, status = measure([bstset, path])
            report(name, wall, rss, status, size)
            continue
        stack = BESIDE_FLOOR[name]
        captured = os.path.join(OUT, os.path.basename(path) + ".out")
        measure([bstset, path], captured, stack)
        if name == "W5" and not matches(captured, w5_expected(1_000_000 // scale)):
            print("W5: output differs from the chain's arithmetic")
        commands = [([bstset, path], stack), ([floor, captured], None)]
        if name == "W1" and baseline:
            commands.append(([baseline, path], stack))
        results = alternate(commands)
        (wall, rss, status), (fwall, frss, fstatus) = results[:2]
        report(name, wall, rss, status, size)
        report("%s floor" % name, fwall, frss, fstatus, None)
        print("%-22s %10.2f" % ("%s / floor" % name, wall / fwall))
        if len(results) > 2:
            bwall, brss, bstatus = results[2]
            report("%s at %s" % (name, baseline_rev), bwall, brss, bstatus, size)
            print("%-22s %10.2f" % ("%s / %s" % (name, baseline_rev), wall / bwall))


if __name__ == "__main__":
    main()
