#!/usr/bin/env python3
"""Benchmarks for bstset: generates the workloads, builds the release binary,
and prints the wall time and peak resident memory of each run.

  W1  1,000,000 random commands, 70 % ADD, values uniform in [0, 1,000,000)
      (beside it the floor: the same output written one line per write(2))
  W2  30,000 ascending additions: a chain 30,000 levels deep
  W3  200 MB of "ADD n" lines, each followed by 10,000 spaces, and its twin
      that is stuck from an early "ADD 2.5" on, and a stuck file whose next
      line is a single 200 MB line
  W4  300,000 numbers on the first line, taken by 299,999 bare "ADD" lines
  W5  one 300 MB line: "ADD 1" and NUL bytes, or "ADD", spaces and " 7"

Usage: bench/run.py [--quick]   (--quick: workloads a tenth of the size)
Needs cmake, a C++17 compiler and a C compiler.
"""
import os
import random
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "bench", "out")
BUILD = os.path.join(ROOT, "build-bench")


def build():
    subprocess.run(["cmake", "-S", ROOT, "-B", BUILD, "-DCMAKE_BUILD_TYPE=Release",
                    "-DBUILD_TESTING=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", BUILD, "-j", str(os.cpu_count() or 2)],
                   check=True, stdout=subprocess.DEVNULL)
    tools = []
    for tool in ("write_floor", "measure"):
        tools.append(os.path.join(OUT, tool))
        subprocess.run(["cc", "-O2", "-o", tools[-1],
                        os.path.join(ROOT, "bench", tool + ".c")], check=True)
    return os.path.join(BUILD, "bstset"), tools[0]


MEASURE = os.path.join(OUT, "measure")  # built by build()


def measure(argv, stdout_path=os.devnull):
    """Runs argv under bench/measure.c; returns (wall seconds, peak RSS in
    MiB, exit status)."""
    with open(stdout_path, "wb") as out:
        done = subprocess.run([MEASURE] + argv, stdout=out, stdin=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, check=True)
    wall, rss, status = done.stderr.decode().split()[-3:]
    return float(wall), int(rss) / 1024.0, int(status)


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

    for name, head, fill, tail in (("W5 NUL bytes", b"ADD 1", b"\0", b""),
                                   ("W5 spaces", b"ADD", b" ", b" 7")):
        path = os.path.join(OUT, "w5-%s.txt" % name.split()[1].lower())
        with open(path, "wb") as f:
            f.write(head)
            chunk = fill * 1_000_000
            for _ in range(300 // scale):
                f.write(chunk)
            f.write(tail + b"\nDEL 1\n")
        files[name] = path
    return files


def report(name, wall, rss, status, size):
    shown = "-" if size is None else "%.1f" % size
    print("%-22s %10.3f %10.1f %12s" % (name, wall, rss, shown))
    if status != 0:
        print("%s: exit status %d" % (name, status))


def main():
    scale = 10 if "--quick" in sys.argv else 1
    os.makedirs(OUT, exist_ok=True)
    bstset, floor = build()
    files = generate(scale)
    print("machine: %s, %d cores" % (os.uname().machine, os.cpu_count() or 0))
    with open("/proc/cpuinfo") as f:
        model = next((l.split(":", 1)[1].strip() for l in f if l.startswith("model name")), "?")
    print("cpu: %s" % model)
    print("%-22s %10s %10s %12s" % ("workload", "wall s", "peak MiB", "input MB"))
    for name, path in files.items():
        size = os.path.getsize(path) / 1e6
        if name != "W1":
            wall, rss, status = measure([bstset, path])
            report(name, wall, rss, status, size)
            continue
        # W1 and its floor alternate, best of three each, so that both see
        # the same machine.
        captured = os.path.join(OUT, "w1.out")
        measure([bstset, path], captured)
        runs, floors = [], []
        for _ in range(3):
            runs.append(measure([bstset, path]))
            floors.append(measure([floor, captured]))
        wall, rss, status = min(runs)
        fwall, frss, fstatus = min(floors)
        report(name, wall, rss, status, size)
        report("W1 floor (write/line)", fwall, frss, fstatus, None)
        print("%-22s %10.2f" % ("W1 / floor", wall / fwall))


if __name__ == "__main__":
    main()
