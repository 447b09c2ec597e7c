#!/usr/bin/env python3
"""Runs two or more builds of plane_decoders_bench in turn, round after round,
and prints for each benchmark the median bytes per second and the median ratio
to the memcpy of the same array size measured in the same run of the same
binary. On a shared machine single runs vary by a quarter; alternating builds
and comparing ratios taken within one run keeps the comparison fair.

    bench/compare_plane_decoders.py OLD/plane_decoders_bench \\
        build/release/bench/plane_decoders_bench --rounds 9
"""
import argparse
import json
import statistics
import subprocess
import sys


def run_once(binary, pattern, cpu):
    command = [binary, "--benchmark_filter=" + pattern, "--benchmark_min_time=0.1",
               "--benchmark_format=json"]
    if cpu is not None:
        command = ["taskset", "-c", str(cpu)] + command
    report = json.loads(subprocess.run(command, check=True, capture_output=True,
                                       text=True).stdout)
    rates = {b["name"]: b["bytes_per_second"] for b in report["benchmarks"]}
    baseline = {name.split("/")[-1]: rate for name, rate in rates.items()
                if name.startswith("memcpy/")}
    return {name: (rate, rate / baseline[name.split("/")[-1]]) for name, rate in rates.items()}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("binaries", nargs="+")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--filter", default=".", help="benchmark name pattern (memcpy is kept)")
    parser.add_argument("--cpu", type=int, help="pin every run to this processor")
    args = parser.parse_args()
    pattern = "memcpy|" + args.filter
    results = {binary: {} for binary in args.binaries}
    for _ in range(args.rounds):
        for binary in args.binaries:
            for name, figures in run_once(binary, pattern, args.cpu).items():
                results[binary].setdefault(name, []).append(figures)
    names = list(results[args.binaries[0]])
    print("%-20s" % "benchmark" + "".join("%28s" % b[-27:] for b in args.binaries))
    for name in names:
        line = "%-20s" % name
        for binary in args.binaries:
            figures = results[binary].get(name, [])
            if not figures:
                line += "%28s" % "-"
                continue
            rate = statistics.median(f[0] for f in figures) / 1e9
            ratio = 100 * statistics.median(f[1] for f in figures)
            line += "%15.2f GB/s %6.1f %%" % (rate, ratio)
        print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
