#!/usr/bin/env python3
"""The run log at scale: bstset-shape's --format events and the page data
beside --format summary (wall time and peak memory, best of three, taken in
turn), the page data's size per command, and the page's model in node
(bench/model_seek.js: decoding and jumps).

  W1     1,000,000 random commands, 70 % ADD, values uniform in [0, 1,000,000)
         (the same file as bench/run.py's W1)
  chain  1,000,000 ascending additions: a chain a million levels deep
  chain removal  500,000 ascending additions, then the same values removed
         in ascending order

Usage: bench/events.py [--quick]
  --quick: workloads a tenth of the size
Needs cmake, a C++17 compiler, a C compiler, and node for the model.
"""
import os
import random
import shutil
import subprocess
import sys

import run as bench

ROOT = bench.ROOT
OUT = bench.OUT


def build():
    bench.build()  # bstset, and the tools measure and write_floor
    shape = os.path.join(bench.BUILD, "bstset-shape")
    writer = os.path.join(OUT, "model_data_writer")
    subprocess.run(["c++", "-std=c++17", "-O2", "-I", ROOT,
                    "-I", os.path.join(bench.BUILD, "generated"), "-o", writer,
                    os.path.join(ROOT, "tests", "page", "model_data_writer.cpp")],
                   check=True)
    return shape, writer


def generate(scale):
    rng = random.Random(20261222)  # as in bench/run.py
    n = 1_000_000 // scale
    files = {"W1": os.path.join(OUT, "w1.txt")}
    bench.write_lines(files["W1"], ("ADD %d" % rng.randrange(1_000_000) if rng.random() < 0.7
                                    else "DEL %d" % rng.randrange(1_000_000)
                                    for _ in range(n)))
    files["chain"] = os.path.join(OUT, "events-chain.txt")
    bench.write_lines(files["chain"], ("ADD %d" % i for i in range(n)))
    files["chain removal"] = os.path.join(OUT, "events-chain-removal.txt")
    bench.write_lines(files["chain removal"],
                      ["ADD %d" % i for i in range(n // 2)] +
                      ["DEL %d" % i for i in range(n // 2)])
    return files


def main():
    scale = 10 if "--quick" in sys.argv else 1
    os.makedirs(OUT, exist_ok=True)
    shape, writer = build()
    files = generate(scale)
    data_files = []
    print("%-14s %-10s %10s %10s %12s" % ("workload", "output", "wall s", "peak MiB",
                                          "bytes/line"))
    for name, path in files.items():
        lines = sum(1 for _ in open(path, "rb"))
        commands = [([shape, path], None), ([shape, "--format", "events", path], None),
                    ([writer, path], None)]
        best = bench.alternate(commands)
        data = os.path.join(OUT, "events-%s.data" % name.replace(" ", "-"))
        subprocess.run([writer, path], stdout=open(data, "wb"), check=True)
        data_files.append(data)
        events = os.path.join(OUT, "events-%s.jsonl" % name.replace(" ", "-"))
        subprocess.run([shape, "--format", "events", path], stdout=open(events, "wb"),
                       check=True)
        sizes = [None, os.path.getsize(events) / lines, os.path.getsize(data) / lines]
        for label, (wall, rss, status), size in zip(("summary", "events", "page data"),
                                                     best, sizes):
            shown = "-" if size is None else "%.2f" % size
            print("%-14s %-10s %10.3f %10.1f %12s" % (name, label, wall, rss, shown))
            if status != 0:
                print("%s %s: exit status %d" % (name, label, status))
        os.remove(events)
    node = shutil.which("node")
    if node:
        subprocess.run([node, os.path.join(ROOT, "bench", "model_seek.js"), bench.BUILD]
                       + data_files,
                       check=True)
    else:
        print("node is missing: the model is not timed")


if __name__ == "__main__":
    main()
