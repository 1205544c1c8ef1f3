#!/usr/bin/env python3
"""Times `vandrel --write-lists` on trees made to be hard for it.

Generates (once per shape) a library folder and runs `vandrel --write-lists
--force` there, a release build of this tree in a build folder of its own,
with a stand-in for fpc that prints nothing and exits at once (so no unit is
the compiler's), several times each, and prints the median and fastest
times and the peak resident memory (/usr/bin/time -v):

  - units N: a kol.pas that uses N units u000000.pas and so on, each of
    which includes one shared file and uses kol; every one of them is needed
    and so renamed, and what renaming it costs is worked out for each
    (default N: 1000, 3000 and 10000, so that the growth shows);
  - a file that includes itself three times, from kol.pas, and a chain of
    files each including the next twice, 16 deep.

The targets: 10 000 units in under 1 s, the self-including file too, and
memory at most linear in the tree. Nothing here is a test: it prints figures.

Usage: bench/write_lists_bench.py [--units N ...] [--runs N] [--work DIR] [--build DIR]
"""

import argparse
import os
import statistics

from rewrite_bench import build_tool, end_folder, start_folder, timed

GENERATOR_VERSION = 1


def write(folder, name, text):
    with open(os.path.join(folder, name), "w", newline="") as f:
        f.write(text)


def make_units(folder, count):
    if not start_folder(folder, f"{GENERATOR_VERSION} units {count}\n"):
        return
    names = [f"u{i:06d}" for i in range(count)]
    write(folder, "kol.pas", "unit kol;\r\ninterface\r\nuses " + ",\r\n  ".join(names) +
          ";\r\nimplementation\r\nend.\r\n")
    write(folder, "shared.inc", "{$DEFINE SHARED}\r\n")
    for name in names:
        write(folder, name + ".pas", f"unit {name};\r\n{{$I shared.inc}}\r\ninterface\r\nuses kol;\r\n"
              f"type T{name}Obj = class end;\r\nimplementation\r\nend.\r\n")
    end_folder(folder, f"{GENERATOR_VERSION} units {count}\n")


def make_includes(folder):
    if not start_folder(folder, f"{GENERATOR_VERSION} includes\n"):
        return
    write(folder, "kol.pas", "unit kol;\r\n{$I self.inc}\r\n{$I chain00.inc}\r\ninterface\r\nimplementation\r\nend.\r\n")
    write(folder, "self.inc", "{$I self.inc}\r\n{$I self.inc}\r\n{$I self.inc}\r\n")
    for i in range(16):
        write(folder, f"chain{i:02d}.inc", f"{{$I chain{i + 1:02d}.inc}}\r\n{{$I chain{i + 1:02d}.inc}}\r\n")
    write(folder, "chain16.inc", "{$DEFINE DEEP}\r\n")
    end_folder(folder, f"{GENERATOR_VERSION} includes\n")


def make_fpc(folder):
    os.makedirs(folder, exist_ok=True)
    for name in ("fpc.exe", "fpc"):
        path = os.path.join(folder, name)
        with open(path, "w") as f:
            f.write("#!/bin/sh\nexit 0\n")
        os.chmod(path, 0o755)


def measure(tool, folder, env, runs):
    times, peaks = [], []
    for _ in range(runs):
        seconds, rss = timed([tool, "--write-lists", "--force"], folder, env)
        times.append(seconds)
        peaks.append(rss)
    return statistics.median(times), min(times), max(peaks)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--units", type=int, nargs="*", default=[1000, 3000, 10000])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--work", default="/tmp/vandrel-bench-lists")
    parser.add_argument("--build", default="/tmp/vandrel-bench-build")
    args = parser.parse_args()

    tool = build_tool(args.build)
    standins = os.path.join(args.work, "bin")
    make_fpc(standins)
    env = dict(os.environ, PATH=standins + os.pathsep + os.environ.get("PATH", ""))

    print(f"{'tree':<34} {'median s':>9} {'fastest s':>10} {'peak RSS MiB':>13}")
    for count in args.units:
        folder = os.path.join(args.work, f"units-{count}")
        make_units(folder, count)
        median, fastest, peak = measure(tool, folder, env, args.runs)
        print(f"{f'{count} units':<34} {median:>9.3f} {fastest:>10.3f} {peak / 1024:>13.1f}")
    folder = os.path.join(args.work, "includes")
    make_includes(folder)
    median, fastest, peak = measure(tool, folder, env, args.runs)
    print(f"{'self-including file, chain of 16':<34} {median:>9.3f} {fastest:>10.3f} {peak / 1024:>13.1f}")


if __name__ == "__main__":
    main()
