#!/usr/bin/env python3
"""Extraction as a user runs it, against tar extracting the same tree.

For each workload the script builds the archive with the project's own
generator (tools/make_bench_archive, fixed seed), extracts it once to get the
tree, packs that tree with tar, and then, after one warm-up round, times
quarvel (in each thread mode) and `tar -xf` alternately, each into a fresh
directory. It prints the median times, their ratio and the peak resident
memory of each program, which GNU time (/usr/bin/time, Debian's `time`
package) measures for the program alone.

With --png, quarvel is also timed with --png (images as PNG files), and the
ratio of each such run to the BMP run in the same thread mode is printed.

    bench/extract_vs_tar.py --build-dir build/release
    bench/extract_vs_tar.py --workloads images --png  # the cost of --png
    bench/extract_vs_tar.py --scale 0.002 --runs 1   # a smoke test
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

WORKLOADS = ("raw", "images", "long-paths", "deep", "huge")
TIME = "/usr/bin/time"


def run_measured(command, cwd, env=None):
    """Runs `command` under GNU time in `cwd`: (seconds, peak RSS in KiB)."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as report:
        started = time.perf_counter()
        completed = subprocess.run(
            [TIME, "-f", "%M", "-o", report.name] + command,
            cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        seconds = time.perf_counter() - started
        if completed.returncode != 0:
            raise RuntimeError("%s failed with status %d: %s" % (
                " ".join(command), completed.returncode,
                completed.stderr.decode(errors="replace")))
        return seconds, int(report.read().split()[-1])


def remove_tree(path):
    # The deep tree's paths pass the system's path limit and Python's
    # recursion limit; rm walks it by open directories.
    subprocess.run(["rm", "-rf", path], check=True)


def fresh_directory(root, name):
    path = os.path.join(root, name)
    remove_tree(path)
    os.makedirs(path)
    return path


def tree_summary(root):
    """Files and their sizes below `root`, to check that outputs agree."""
    listing = subprocess.run(["find", ".", "-type", "f", "-printf", "%s %P\\0"], cwd=root,
                             check=True, stdout=subprocess.PIPE).stdout
    files = {}
    for item in listing.split(b"\0")[:-1]:
        size, path = item.split(b" ", 1)
        files[path] = int(size)
    return files


def thread_env(mode):
    env = dict(os.environ)
    env.pop("QUARVEL_THREADS", None)
    if mode != "default":
        env["QUARVEL_THREADS"] = mode
    return env


def measure(workload, args, quarvel, generator, work):
    archive = os.path.join(work, workload + ".qvx")
    subprocess.run([generator, workload, archive, "--scale", str(args.scale)], check=True)
    reference = fresh_directory(work, "reference")
    run_measured([quarvel, archive], reference)
    tarball = os.path.join(work, workload + ".tar")
    subprocess.run(["tar", "-cf", tarball, "-C", reference, "."], check=True)
    expected = {"bmp": tree_summary(reference)}
    remove_tree(reference)
    if args.png:
        reference = fresh_directory(work, "reference")
        run_measured([quarvel, "--png", archive], reference)
        expected["png"] = tree_summary(reference)
        remove_tree(reference)

    contenders = [("quarvel/" + mode, [quarvel, archive], thread_env(mode), "bmp")
                  for mode in args.modes]
    if args.baseline:
        contenders += [("baseline/" + mode, [args.baseline, archive], thread_env(mode), "bmp")
                       for mode in args.modes]
    if args.png:
        contenders += [("quarvel --png/" + mode, [quarvel, "--png", archive], thread_env(mode),
                        "png") for mode in args.modes]
    contenders.append(("tar", ["tar", "-xf", tarball], None, "bmp"))
    times = {name: [] for name, _, _, _ in contenders}
    peaks = {name: 0 for name, _, _, _ in contenders}
    for round_number in range(args.runs + 1):
        for name, command, env, tree in contenders:
            out = fresh_directory(work, "out")
            seconds, peak = run_measured(command, out, env)
            if round_number == 0:
                # The warm-up round: caches filled, outputs checked.
                if tree_summary(out) != expected[tree]:
                    raise RuntimeError("%s did not produce the expected tree" % name)
            else:
                times[name].append(seconds)
                peaks[name] = max(peaks[name], peak)
            remove_tree(out)
    os.remove(archive)
    os.remove(tarball)

    tar_median = statistics.median(times["tar"])
    rows = []
    for name, _, _, _ in contenders:
        median = statistics.median(times[name])
        rows.append((workload, name, median, median / tar_median, peaks[name]))
    png_ratios = []
    if args.png:
        for mode in args.modes:
            png_ratios.append((workload, mode, statistics.median(times["quarvel --png/" + mode]) /
                               statistics.median(times["quarvel/" + mode])))
    return rows, png_ratios


def add_common_arguments(parser, workloads, baseline_help):
    """The options every end-to-end script takes."""
    parser.add_argument("--build-dir", default="build/release",
                        help="where quarvel and tools/make_bench_archive are built")
    parser.add_argument("--baseline", default=None, help=baseline_help)
    parser.add_argument("--work-dir", default=None,
                        help="scratch directory (default: a new one in the temporary directory)")
    parser.add_argument("--scale", type=float, default=1.0,
                        help="fraction of the full workloads' counts and sizes (0 < S <= 1)")
    parser.add_argument("--runs", type=int, default=5, help="timed rounds after the warm-up")
    parser.add_argument("--workloads", default=",".join(workloads),
                        help="comma-separated subset of " + ", ".join(workloads))
    parser.add_argument("--modes", default="1,default",
                        help="QUARVEL_THREADS values to time ('default' leaves it unset)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    add_common_arguments(parser, WORKLOADS,
                         "another build (an older commit, say) timed in the same rounds")
    parser.add_argument("--quarvel", default=None,
                        help="the binary to time (default: the one in the build directory)")
    parser.add_argument("--png", action="store_true",
                        help="also time quarvel --png, against the BMP run")
    args = parser.parse_args()
    args.modes = [mode for mode in args.modes.split(",") if mode]

    build = os.path.abspath(args.build_dir)
    quarvel = os.path.abspath(args.quarvel or os.path.join(build, "quarvel"))
    if args.baseline:
        args.baseline = os.path.abspath(args.baseline)
    generator = os.path.join(build, "tools", "make_bench_archive")
    for program in (quarvel, generator, TIME) + ((args.baseline,) if args.baseline else ()):
        if not os.access(program, os.X_OK):
            sys.exit("missing %s (build the project; Debian's `time` package gives %s)"
                     % (program, TIME))
    if shutil.which("tar") is None:
        sys.exit("missing tar")

    work = args.work_dir or tempfile.mkdtemp(prefix="quarvel_bench_")
    os.makedirs(work, exist_ok=True)
    try:
        print("%-11s %-23s %10s %8s %12s" % ("workload", "program", "median s", "vs tar",
                                             "peak RSS MB"))
        for workload in args.workloads.split(","):
            rows, png_ratios = measure(workload, args, quarvel, generator, work)
            for row in rows:
                print("%-11s %-23s %10.3f %7.2fx %12.1f" % (row[0], row[1], row[2], row[3],
                                                            row[4] / 1024.0))
            for workload_name, mode, ratio in png_ratios:
                print("%-11s --png/%s takes %.2fx the BMP run" % (workload_name, mode, ratio))
            sys.stdout.flush()
        print("cores available: %d, scale %g, %d timed runs each" % (
            len(os.sched_getaffinity(0)), args.scale, args.runs))
    finally:
        if args.work_dir is None:
            remove_tree(work)


if __name__ == "__main__":
    main()
