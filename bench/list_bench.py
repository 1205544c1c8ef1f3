#!/usr/bin/env python3
"""Times whole runs of the tool on long lists: many listed files, many renames.

Generates (once) a folder of N small units, f000000.pas and so on, each
naming two others in its uses clause, with needfiles.txt listing all of them
and renfiles-all.txt naming every one of them for renaming (renfiles-none.txt
is empty). Then it runs the tool, a release build of this tree in a build
folder of its own, with stand-ins for fpc and notepad that exit at once and
"Y" as the answer, so that the clean-up deletes the copies again, several
times each, interleaved:

  - with the empty rename list: every file copied, the clean-up deletes none;
  - with every file renamed: every file copied under its prefixed name, each
    line rewritten, and the clean-up deletes every copy (the prefixed one,
    and the unprefixed name that the other rename entries ask for).

It prints the median and the fastest times, and the ratio of the medians
against the target (at most 2). Nothing here is a test: it prints figures.

Usage: bench/list_bench.py [--files N] [--runs N] [--work DIR] [--build DIR]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import time

# The release build and the stand-ins for fpc and notepad are the rewriting
# benchmark's.
from rewrite_bench import build_tool, make_standins

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GENERATOR_VERSION = 1


def generate(folder, count):
    stamp = os.path.join(folder, "stamp")
    want = f"{GENERATOR_VERSION} {count}\n"
    if os.path.exists(stamp) and open(stamp).read() == want:
        return
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    names = [f"f{i:06d}" for i in range(count)]
    for i, name in enumerate(names):
        with open(os.path.join(folder, name + ".pas"), "w", newline="") as f:
            f.write(f"unit {name};\r\nuses {names[(i + 1) % count]}, {names[(i + 7) % count]};\r\n"
                    f"begin\r\n  {names[(i + 3) % count]}.Run;\r\nend.\r\n")
    with open(os.path.join(folder, "needfiles.txt"), "w", newline="") as f:
        f.write("".join(n + ".pas\r\n" for n in names))
    with open(os.path.join(folder, "renfiles-all.txt"), "w", newline="") as f:
        f.write("".join(n + ".pas\r\n" for n in names))
    open(os.path.join(folder, "renfiles-none.txt"), "w").close()
    with open(stamp, "w") as f:
        f.write(want)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--files", type=int, default=100000)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--work", default="/tmp/vandrel-list-bench")
    parser.add_argument("--build", default="/tmp/vandrel-list-bench-build")
    args = parser.parse_args()

    lib = os.path.join(args.work, "lib")
    print("generating ...", flush=True)
    generate(lib, args.files)
    print("building ...", flush=True)
    tool = build_tool(args.build)
    standins = os.path.join(args.work, "standins")
    make_standins(standins)
    env = dict(os.environ, PATH=standins + os.pathsep + os.environ.get("PATH", ""))

    def run(renames):
        shutil.copyfile(os.path.join(lib, f"renfiles-{renames}.txt"), os.path.join(lib, "renfiles.txt"))
        shutil.rmtree(os.path.join(lib, "portedlib"), ignore_errors=True)
        os.sync()
        start = time.perf_counter()
        subprocess.run([tool], cwd=lib, env=env, input=b"Y\r\n", stdout=subprocess.DEVNULL, check=True)
        seconds = time.perf_counter() - start
        left = [n for n in os.listdir(os.path.join(lib, "portedlib")) if n.endswith(".pas")]
        renamed = renames == "all"
        if renamed and left:
            raise SystemExit(f"the clean-up left {len(left)} copies")
        if not renamed and len(left) != args.files:
            raise SystemExit(f"{len(left)} copies instead of {args.files}")
        return seconds

    times = {"none": [], "all": []}
    for _ in range(args.runs):
        for renames in ("none", "all"):
            times[renames].append(run(renames))

    print(f"machine: {os.cpu_count()} CPUs; {args.files} listed files; {args.runs} runs each; answer Y")
    print(f"{'':34}{'median s':>10}{'fastest s':>11}")
    labels = {"none": "empty renfiles.txt", "all": f"{args.files} rename entries"}
    for renames in ("none", "all"):
        print(f"{labels[renames]:34}{statistics.median(times[renames]):10.3f}{min(times[renames]):11.3f}")
    ratio = statistics.median(times["all"]) / statistics.median(times["none"])
    print(f"{'renamed / empty renfiles.txt':34}{ratio:10.2f}  target <= 2     {'met' if ratio <= 2 else 'NOT met'}")


if __name__ == "__main__":
    main()
