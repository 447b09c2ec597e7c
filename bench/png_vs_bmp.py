#!/usr/bin/env python3
"""The cost of --png: size and time of the PNG tree against the BMP tree of
the same archive, measured in one run.

For each workload the script builds the archive with the project's generator
(tools/make_bench_archive, fixed seed): `images` (the end-to-end benchmark's
300 pictures) and `artwork` (pictures that look like a game's: smooth
gradients, flat shapes with soft alpha edges, bands of film grain, dithered
palette pictures, and one background of 4000 x 3000). It extracts each once
as BMP and once with --png to get both trees, checks that every image became
one file of each, and then, after a warm-up round, times `quarvel ARCHIVE`
and `quarvel --png ARCHIVE` alternately in each thread mode and on each set
of cores (`taskset -c`), each into a fresh directory. It prints the trees'
sizes, the median times, the ratio of each --png median to the BMP median
of the same mode and cores, and the peak resident memory GNU time
(/usr/bin/time) measures.

With --baseline PATH another build's --png is timed in the same rounds (the
build before a change, say), beside this one's.

    bench/png_vs_bmp.py --build-dir build/release
    bench/png_vs_bmp.py --cores 0-1,0-3,0-7 --runs 7
    bench/png_vs_bmp.py --scale 0.01 --runs 1     # a smoke test
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from extract_vs_tar import (TIME, add_common_arguments, fresh_directory,  # noqa: E402
                            remove_tree, run_measured, thread_env, tree_summary)

WORKLOADS = ("images", "artwork")


def tree_bytes(summary):
    return sum(summary.values())


def load_average():
    try:
        with open("/proc/loadavg") as f:
            return f.read().split()[0]
    except OSError:
        return "?"


def measure(workload, args, quarvel, generator, work):
    archive = os.path.join(work, workload + ".qvx")
    subprocess.run([generator, workload, archive, "--scale", str(args.scale)], check=True)
    trees = {}
    for kind, flags in (("bmp", []), ("png", ["--png"])):
        reference = fresh_directory(work, "reference")
        run_measured([quarvel] + flags + [archive], reference)
        trees[kind] = tree_summary(reference)
        remove_tree(reference)
    if sorted(name[:-4] for name in trees["bmp"]) != sorted(name[:-4] for name in trees["png"]):
        raise RuntimeError("the BMP and PNG trees of %s name other files" % workload)

    contenders = []
    for cores in args.cores:
        pin = [] if cores == "all" else ["taskset", "-c", cores]
        for mode in args.modes:
            key = (cores, mode)
            contenders.append((key, "bmp", pin + [quarvel, archive], thread_env(mode)))
            contenders.append((key, "png", pin + [quarvel, "--png", archive], thread_env(mode)))
            if args.baseline:
                contenders.append((key, "baseline png", pin + [args.baseline, "--png", archive],
                                   thread_env(mode)))
    times = {(key, kind): [] for key, kind, _, _ in contenders}
    peaks = {(key, kind): 0 for key, kind, _, _ in contenders}
    loads = []
    for round_number in range(args.runs + 1):
        loads.append(load_average())
        for key, kind, command, env in contenders:
            out = fresh_directory(work, "out")
            seconds, peak = run_measured(command, out, env)
            if round_number == 0:
                expected = trees["bmp" if kind == "bmp" else "png"]
                if kind != "baseline png" and tree_summary(out) != expected:
                    raise RuntimeError("%s did not produce the expected tree" % " ".join(command))
            else:
                times[(key, kind)].append(seconds)
                peaks[(key, kind)] = max(peaks[(key, kind)], peak)
            remove_tree(out)
    os.remove(archive)

    bmp_bytes, png_bytes = tree_bytes(trees["bmp"]), tree_bytes(trees["png"])
    print("%s: %d images; BMP tree %s bytes, PNG tree %s bytes (%.1f %%); load average %s" % (
        workload, len(trees["png"]), format(bmp_bytes, ","), format(png_bytes, ","),
        100.0 * png_bytes / bmp_bytes, " ".join(loads)))
    print("  %-8s %-8s %9s %9s %8s %11s %11s" % ("cores", "threads", "BMP s", "PNG s", "PNG/BMP",
                                               "BMP RSS MB", "PNG RSS MB"))
    for cores in args.cores:
        for mode in args.modes:
            key = (cores, mode)
            bmp = statistics.median(times[(key, "bmp")])
            png = statistics.median(times[(key, "png")])
            line = "  %-8s %-8s %9.3f %9.3f %7.2fx %11.1f %11.1f" % (
                cores, mode, bmp, png, png / bmp, peaks[(key, "bmp")] / 1024.0,
                peaks[(key, "png")] / 1024.0)
            if args.baseline:
                base = statistics.median(times[(key, "baseline png")])
                line += "   baseline --png %.3f s (%.2fx BMP)" % (base, base / bmp)
            print(line)
    sys.stdout.flush()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    add_common_arguments(parser, WORKLOADS,
                         "another build whose --png is timed in the same rounds")
    parser.add_argument("--cores", default="all",
                        help="comma-separated `taskset -c` core lists, 'all' for no pinning")
    args = parser.parse_args()
    args.modes = [mode for mode in args.modes.split(",") if mode]
    args.cores = [cores for cores in args.cores.split(",") if cores]

    build = os.path.abspath(args.build_dir)
    quarvel = os.path.join(build, "quarvel")
    generator = os.path.join(build, "tools", "make_bench_archive")
    if args.baseline:
        args.baseline = os.path.abspath(args.baseline)
    for program in (quarvel, generator, TIME) + ((args.baseline,) if args.baseline else ()):
        if not os.access(program, os.X_OK):
            sys.exit("missing %s (build the project; Debian's `time` package gives %s)"
                     % (program, TIME))
    if any(cores != "all" for cores in args.cores) and shutil.which("taskset") is None:
        sys.exit("missing taskset (Debian: util-linux)")

    work = args.work_dir or tempfile.mkdtemp(prefix="quarvel_png_bench_")
    os.makedirs(work, exist_ok=True)
    try:
        for workload in args.workloads.split(","):
            measure(workload, args, quarvel, generator, work)
        print("cores available: %d, scale %g, %d timed runs each" % (
            len(os.sched_getaffinity(0)), args.scale, args.runs))
    finally:
        if args.work_dir is None:
            remove_tree(work)


if __name__ == "__main__":
    main()
