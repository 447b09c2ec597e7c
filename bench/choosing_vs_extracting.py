#!/usr/bin/env python3
"""What choosing entries by pattern costs, against extracting them all.

For each workload the script builds the archive with the project's own
generator (tools/make_bench_archive, fixed seed) and, after a warm-up round
(which checks that the pattern run selects nothing and the full run writes
every file), times alternately a run with a pattern that matches no entry
(`'**/nomatch'`: every entry's outputs are named and matched, nothing is
written) and a run that extracts everything, each into a fresh directory,
in the same thread mode. It prints the median of each and their ratio: the
cost of choosing as a share of the cost of extracting.

    bench/choosing_vs_extracting.py --build-dir build/release
    bench/choosing_vs_extracting.py --workloads long-paths,deep --modes 1
    bench/choosing_vs_extracting.py --baseline OLD/quarvel   # another build, same rounds
    bench/choosing_vs_extracting.py --scale 0.002 --runs 1   # a smoke test
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

from extract_vs_tar import (WORKLOADS, add_common_arguments, fresh_directory, remove_tree,
                            thread_env, tree_summary)

NO_MATCH = "**/nomatch"
NOT_FOUND_STATUS = 255  # the pattern names nothing in the archive


def run_timed(command, cwd, env, expected_status):
    """Runs `command` in `cwd`: its wall time in seconds."""
    started = time.perf_counter()
    completed = subprocess.run(command, cwd=cwd, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE)
    seconds = time.perf_counter() - started
    if completed.returncode != expected_status:
        raise RuntimeError("%s ended with status %d: %s" % (
            " ".join(command), completed.returncode, completed.stderr.decode(errors="replace")))
    return seconds


def measure(workload, args, programs, generator, work):
    archive = os.path.join(work, workload + ".qvx")
    subprocess.run([generator, workload, archive, "--scale", str(args.scale)], check=True)
    rows = []
    for mode in args.modes:
        env = thread_env(mode)
        contenders = []
        for program_name, program in programs:
            contenders += [((program_name, "no match"), [program, archive, NO_MATCH],
                            NOT_FOUND_STATUS),
                           ((program_name, "everything"), [program, archive], 0)]
        times = {name: [] for name, _, _ in contenders}
        for round_number in range(args.runs + 1):
            for name, command, status in contenders:
                out = fresh_directory(work, "out")
                seconds = run_timed(command, out, env, status)
                if round_number == 0:
                    files = tree_summary(out)
                    if (name[1] == "no match") != (not files):
                        raise RuntimeError("%s wrote %d files" % (" ".join(name), len(files)))
                else:
                    times[name].append(seconds)
                remove_tree(out)
        for program_name, _ in programs:
            choosing = statistics.median(times[(program_name, "no match")])
            extracting = statistics.median(times[(program_name, "everything")])
            rows.append((workload, program_name + "/" + mode, choosing, extracting,
                         choosing / extracting))
    os.remove(archive)
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    add_common_arguments(parser, WORKLOADS,
                         "another build (an older commit, say) timed in the same rounds")
    parser.add_argument("--quarvel", default=None,
                        help="the binary to time (default: the one in the build directory)")
    args = parser.parse_args()
    args.modes = [mode for mode in args.modes.split(",") if mode]
    build = os.path.abspath(args.build_dir)
    programs = [("quarvel", os.path.abspath(args.quarvel or os.path.join(build, "quarvel")))]
    if args.baseline:
        programs.append(("baseline", os.path.abspath(args.baseline)))
    generator = os.path.join(build, "tools", "make_bench_archive")
    for program in [generator] + [path for _, path in programs]:
        if not os.access(program, os.X_OK):
            sys.exit("missing %s (build the project)" % program)

    work = args.work_dir or tempfile.mkdtemp(prefix="quarvel_choose_")
    os.makedirs(work, exist_ok=True)
    try:
        print("%-11s %-18s %12s %14s %8s" % ("workload", "program/threads", "no match s",
                                            "everything s", "ratio"))
        for workload in args.workloads.split(","):
            for row in measure(workload, args, programs, generator, work):
                print("%-11s %-18s %12.3f %14.3f %7.3fx" % row)
            sys.stdout.flush()
        print("cores available: %d, scale %g, %d timed runs each, load average %.1f" % (
            len(os.sched_getaffinity(0)), args.scale, args.runs, os.getloadavg()[0]))
    finally:
        if args.work_dir is None:
            remove_tree(work)


if __name__ == "__main__":
    main()
