#!/usr/bin/env python3
"""Times two or more builds of the tool against each other, run by run.

On a shared machine the speed of the whole machine drifts from minute to
minute, so that two invocations of rewrite_bench.py, one per build, can
differ more than the builds do. Here the builds take turns within each
round (every build, then every list, in the same order each round), so a
drift touches all of them alike. Each run is a whole run of the tool in the
library that rewrite_bench.py generated (run that first), with its rename
list of 1, 16 or 256 entries, "N" on stdin and the stand-ins for fpc and
notepad, with a fresh portedlib (or, with --over-copies, over the copies of
the run before, which the same build made with the same list just before,
outside the time); it prints per build and list the median wall time and
the median user and system time the run took (getrusage of the children),
and for every build after the first the median of its rounds' own ratios
against the first, with the lowest and the highest. Nothing here is a test:
it prints figures.

Usage: bench/paired_runs.py [--runs N] [--cpus N] [--lists 1,16,256] [--over-copies] [--work DIR] TOOL [TOOL ...]
"""

import argparse
import os
import resource
import shutil
import statistics
import subprocess
import sys
import time


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("tools", nargs="+", help="the programs to compare")
    parser.add_argument("--runs", type=int, default=40, help="rounds (default 40)")
    parser.add_argument("--cpus", type=int, default=None, help="run on the first N processors this script may use")
    parser.add_argument("--lists", default="1,16,256", help="the rename lists, by entries (default 1,16,256)")
    parser.add_argument("--over-copies", action="store_true", help="run over the copies of the run before")
    parser.add_argument("--work", default="/tmp/vandrel-bench", help="rewrite_bench.py's folder")
    args = parser.parse_args()

    lib = os.path.join(args.work, "lib")
    standins = os.path.join(args.work, "standins")
    lists = args.lists.split(",")
    for entries in lists:
        if not os.path.exists(os.path.join(lib, f"renfiles-{entries}.txt")):
            sys.exit(f"{lib}/renfiles-{entries}.txt is missing: run bench/rewrite_bench.py first")
    tools = [os.path.abspath(tool) for tool in args.tools]
    if args.cpus is not None:
        os.sched_setaffinity(0, sorted(os.sched_getaffinity(0))[: args.cpus])
    env = dict(os.environ, PATH=standins + os.pathsep + os.environ.get("PATH", ""))

    results = {}
    for _ in range(args.runs):
        for tool in tools:
            for entries in lists:
                shutil.copyfile(os.path.join(lib, f"renfiles-{entries}.txt"), os.path.join(lib, "renfiles.txt"))
                shutil.rmtree(os.path.join(lib, "portedlib"), ignore_errors=True)
                if args.over_copies:
                    subprocess.run([tool], cwd=lib, env=env, input=b"N\r\n", stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, check=True)
                before = resource.getrusage(resource.RUSAGE_CHILDREN)
                start = time.perf_counter()
                subprocess.run([tool], cwd=lib, env=env, input=b"N\r\n", stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, check=True)
                wall = time.perf_counter() - start
                after = resource.getrusage(resource.RUSAGE_CHILDREN)
                results.setdefault((tool, entries), []).append(
                    (wall, after.ru_utime - before.ru_utime, after.ru_stime - before.ru_stime))

    processors = len(os.sched_getaffinity(0))
    print(f"{args.runs} rounds on {processors} processors; medians in ms")
    print(f"{'tool':40} {'entries':>7} {'wall':>7} {'user':>7} {'system':>7}")
    for tool in tools:
        for entries in lists:
            runs = results[(tool, entries)]
            wall, user, system = (statistics.median(run[k] for run in runs) * 1000 for k in range(3))
            print(f"{tool[-40:]:40} {entries:>7} {wall:7.1f} {user:7.1f} {system:7.1f}")
    for tool in tools[1:]:
        for entries in lists:
            ratios = sorted(a[0] / b[0] for a, b in zip(results[(tool, entries)], results[(tools[0], entries)]))
            print(f"{tool[-40:]:40} {entries:>7} against the first: {statistics.median(ratios):.3f} "
                  f"[{ratios[0]:.3f} .. {ratios[-1]:.3f}]")


if __name__ == "__main__":
    main()
