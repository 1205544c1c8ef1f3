#!/usr/bin/env python3
"""Times a whole run of the tool on a synthetic library against cp, sed and sd.

Generates a library of Pascal-like units (unit headers, uses clauses,
qualified references, comments; about 40 MB in 200 files by default), rename
lists of 1, 16 and 256 entries and one of a single entry of 1 MB (94 distinct
bytes, no "."), and an adversarial file (one 8 MB line full of occurrences of
a name that the prefix "kol" contains). Then it runs, in rounds, each command
once per round and in the same order:

  - the tool (a release build of this tree, in a build folder of its own),
    with stand-ins for fpc and notepad that exit at once and "N" on stdin,
    with a fresh portedlib each time, as a user's first run has it, and
    with 16 entries once more over the copies of the run before;
  - cp of the same listed files into a fresh folder, the baseline;
  - GNU sed applying one case-insensitive substitution per rename entry,
    file after file;
  - sd (Debian package sd, `scripts/install-deps bench`), the peer: one
    case-insensitive alternation of the 16 names, all files in one call,
    which it rewrites in parallel (on a fresh copy of the sources, made
    outside the time).

A ratio is taken in each round between commands that ran one after the
other, so that the drift of a shared machine touches both alike; it prints
the median of those ratios with their spread (the lowest, the quartiles and
the highest), the median times, the tool's peak memory (/usr/bin/time -v,
"Maximum resident set size"), and every target with "met" or "NOT MET".
Nothing here is a test: it prints figures. It exits 1 when a target is not
met.

With --cpus N every timed command (the tool, cp, sed and sd alike) runs on
the first N processors this script may use (sched_setaffinity, as taskset
does), as on a machine with N processors; the targets of the run against cp
and of 256 against 1 entry depend on N.

Usage: bench/rewrite_bench.py [--runs N] [--cpus N] [--work DIR] [--build DIR] [--mb MB]
"""

import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PREFIX = "kol"
GENERATOR_VERSION = 3  # part of the stamp: a changed generator makes new files
FILE_COUNT = 200

# The first names are the units the library uses most.
COMMON_UNITS = ["Graphs", "Tools", "Forms", "Dialogs", "Controls", "Classes", "Buttons", "Menus",
                "Grids", "Printers", "Clipbrd", "ExtCtrls", "ComCtrls", "StdCtrls", "Consts", "Themes"]
SYLLABLES = ["ka", "lo", "mer", "tin", "sar", "vel", "dor", "pan", "ris", "tal", "gon", "mi",
             "bar", "zen", "cul", "hob", "nix", "por", "qua", "wel"]


def unit_names(count, rng):
    names = list(COMMON_UNITS)
    seen = {n.lower() for n in names}
    while len(names) < count:
        name = "".join(rng.choice(SYLLABLES) for _ in range(rng.randint(2, 3))).capitalize()
        if name.lower() not in seen:
            seen.add(name.lower())
            names.append(name)
    return names


def pick_unit(names, rng):
    # Skewed: the common units come up most, every unit now and then.
    if rng.random() < 0.6:
        return names[min(int(rng.expovariate(0.25)), 15)]
    return rng.choice(names)


def unit_source(name, names, rng, target_size):
    used = sorted({pick_unit(names, rng) for _ in range(rng.randint(4, 9))} - {name})
    late = sorted({pick_unit(names, rng) for _ in range(rng.randint(1, 4))} - {name} - set(used))
    out = [f"unit {name};", "", f"{{ {name}: part of the synthetic benchmark library. }}", "",
           "interface", "", "uses", "  Windows, Messages, " + ", ".join(used) + ";", "", "type",
           f"  T{name}Item = class(TObject)", "  private", "    FCount: Integer;", "    FName: string;",
           "  public", "    procedure Update;", "    property Count: Integer read FCount;", "  end;", "",
           "const", f"  {name}Max = 100;", f"  {name}Title = 'The {name} unit';", "",
           "implementation", ""]
    if late:
        out += ["uses", "  " + ", ".join(late) + ";", ""]
    refs = used + late
    size = sum(len(line) + 2 for line in out)
    number = 0
    while size < target_size:
        number += 1
        a, b = rng.choice(refs), rng.choice(refs)
        # Mostly local code; a qualified reference now and then, as in a
        # real library.
        body = [
            f"// Step {number} of T{name}Item.",
            f"procedure T{name}Item.Step{number}(Sender: TObject; Index: Integer);",
            "var",
            "  I, Total: Integer;",
            "  S: string;",
            "begin",
            "  Total := 0;",
            "  S := '';",
            f"  for I := 0 to {name}Max - 1 do",
            "  begin",
            f"    if (I mod {rng.randint(2, 9)}) = 0 then",
            "      Inc(Total, I * FCount)",
            "    else",
            "      Dec(Total, Index);",
            "    S := S + IntToStr(I);",
            "  end;",
            f"  {{ Step {number} keeps a running total in FCount. }}",
            f"  if Total > {rng.randint(10, 9999)} then",
            f"    FCount := {a}.Limit(Total)" if rng.random() < 0.7 else "    FCount := Total",
            "  else",
            f"    FCount := {b}.Weight(Index) div 2;" if rng.random() < 0.5 else "    FCount := Total div 2;",
            "  FName := Copy(S, 1, 16);",
            "end;",
            "",
        ]
        out += body
        size += sum(len(line) + 2 for line in body)
    out.append("end.")
    return "\r\n".join(out) + "\r\n"


def start_folder(folder, want):
    """False when `folder` already holds what the stamp `want` describes;
    otherwise empties it, and the caller fills it and calls end_folder()."""
    stamp = os.path.join(folder, ".generated")
    if os.path.exists(stamp) and open(stamp).read() == want:
        return False
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    return True


def end_folder(folder, want):
    with open(os.path.join(folder, ".generated"), "w") as f:
        f.write(want)


def generate_library(folder, megabytes, seed=20240611):
    want = f"{megabytes} {seed} {FILE_COUNT} {GENERATOR_VERSION}"
    if not start_folder(folder, want):
        return
    rng = random.Random(seed)
    names = unit_names(256, rng)
    per_file = megabytes * 1_000_000 // FILE_COUNT
    files = []
    for i in range(FILE_COUNT):
        name = names[i]
        file_name = name.lower() + ".pas"
        with open(os.path.join(folder, file_name), "w", newline="") as f:
            f.write(unit_source(name, names, rng, int(per_file * rng.uniform(0.8, 1.2))))
        files.append(file_name)
    with open(os.path.join(folder, "needfiles.txt"), "w", newline="") as f:
        f.write("".join(n + "\r\n" for n in files))
    for count in (1, 16, 256):
        with open(os.path.join(folder, f"renfiles-{count}.txt"), "w", newline="") as f:
            f.write("".join(n.lower() + ".pas\r\n" for n in names[:count]))
    # One entry of 1 MB: 94 distinct bytes (the printable ones and the
    # blank, without "."), a trie of a million nodes.
    alphabet = [chr(c) for c in range(32, 127) if chr(c) != "."]
    with open(os.path.join(folder, "renfiles-big.txt"), "w", newline="") as f:
        f.write("".join(rng.choice(alphabet) for _ in range(1_000_000)) + "\r\n")
    end_folder(folder, want)


def generate_adversarial(folder, megabytes=8):
    want = f"adversarial {megabytes}"
    if not start_folder(folder, want):
        return
    # One line: "ol" everywhere, as bare names, qualified references and
    # inside words, with "kol" around so the prefix meets its own text.
    piece = "ol.Ol ol.x kolol OL; xol.ol(ol) "
    line = (piece * (megabytes * 1_000_000 // len(piece) + 1))[: megabytes * 1_000_000]
    with open(os.path.join(folder, "resource.inc"), "w", newline="") as f:
        f.write("uses " + line + "\r\n")
    with open(os.path.join(folder, "needfiles.txt"), "w", newline="") as f:
        f.write("resource.inc\r\n")
    with open(os.path.join(folder, "renfiles-1.txt"), "w", newline="") as f:
        f.write("ol.pas\r\n")
    end_folder(folder, want)


def build_tool(build_dir):
    subprocess.run(["cmake", "-S", REPO, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release",
                    "-DVANDREL_BUILD_TESTS=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "--target", "vandrel", "-j", str(os.cpu_count() or 1)],
                   check=True, stdout=subprocess.DEVNULL)
    return os.path.join(build_dir, "vandrel")


def make_standins(folder):
    os.makedirs(folder, exist_ok=True)
    for name in ("fpc.exe", "fpc", "notepad.exe", "notepad"):
        path = os.path.join(folder, name)
        with open(path, "w") as f:
            f.write("#!/bin/sh\nexit 0\n")
        os.chmod(path, 0o755)


CPUS = None  # the processors every timed command runs on; None for all


def pin():
    if CPUS is not None:
        os.sched_setaffinity(0, CPUS)


def timed(command, cwd, env=None, stdin_text=None):
    """Runs `command` under /usr/bin/time -v; returns (seconds, max RSS in KiB)."""
    # Earlier runs' written files go to disk first, so that their writeback
    # does not land in this run's time.
    os.sync()
    with tempfile.NamedTemporaryFile("r", suffix=".time") as report:
        start = time.perf_counter()
        subprocess.run(["/usr/bin/time", "-v", "-o", report.name] + command, cwd=cwd, env=env,
                       input=stdin_text.encode() if stdin_text is not None else None,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True, preexec_fn=pin)
        seconds = time.perf_counter() - start
        rss = 0
        for line in report:
            if "Maximum resident set size" in line:
                rss = int(line.split(":")[1])
    return seconds, rss


def sed_script(rename_file, path):
    with open(path, "w") as f:
        for entry in open(rename_file).read().split():
            name = entry.split(".")[0]
            f.write(f"s/{name}\\./{PREFIX}{name}./gI\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--runs", type=int, default=21)
    parser.add_argument("--cpus", type=int, default=0,
                        help="run every timed command on this many processors (0: all)")
    parser.add_argument("--work", default="/tmp/vandrel-bench")
    parser.add_argument("--build", default="/tmp/vandrel-bench-build")
    parser.add_argument("--mb", type=int, default=40, help="size of the library in MB")
    args = parser.parse_args()
    global CPUS
    usable = sorted(os.sched_getaffinity(0))
    if args.cpus > 0:
        if args.cpus > len(usable):
            parser.error(f"--cpus {args.cpus}: only {len(usable)} processors to use")
        CPUS = set(usable[: args.cpus])

    lib = os.path.join(args.work, "lib")
    adv = os.path.join(args.work, "adversarial")
    print("generating ...", flush=True)
    generate_library(lib, args.mb)
    generate_adversarial(adv)
    print("building ...", flush=True)
    tool = build_tool(args.build)
    standins = os.path.join(args.work, "standins")
    make_standins(standins)
    env = dict(os.environ, PATH=standins + os.pathsep + os.environ.get("PATH", ""))
    sources = sorted(n for n in os.listdir(lib) if n.endswith(".pas"))
    largest = max(os.path.getsize(os.path.join(lib, n)) for n in sources)
    total = sum(os.path.getsize(os.path.join(lib, n)) for n in sources)
    adv_size = os.path.getsize(os.path.join(adv, "resource.inc"))
    big_list = os.path.getsize(os.path.join(lib, "renfiles-big.txt"))

    def run_tool(folder, entries, fresh=True):
        shutil.copyfile(os.path.join(folder, f"renfiles-{entries}.txt"), os.path.join(folder, "renfiles.txt"))
        if fresh:
            shutil.rmtree(os.path.join(folder, "portedlib"), ignore_errors=True)
        return timed([tool], folder, env=env, stdin_text="N\r\n")

    def run_tool_again(folder, entries):
        # Over the copies of a run with the same list just before, outside
        # the time.
        run_tool(folder, entries)
        return run_tool(folder, entries, fresh=False)

    copy_target = os.path.join(args.work, "copy")

    def run_cp():
        shutil.rmtree(copy_target, ignore_errors=True)
        os.makedirs(copy_target)
        return timed(["cp", "-t", copy_target] + sources, lib)

    sed_out = os.path.join(args.work, "sed-out")
    script16 = os.path.join(args.work, "rename-16.sed")
    sed_script(os.path.join(lib, "renfiles-16.txt"), script16)
    sed_loop = f'for f in *.pas; do sed -f "{script16}" "$f" > "{sed_out}/$f"; done'

    def run_sed():
        shutil.rmtree(sed_out, ignore_errors=True)
        os.makedirs(sed_out)
        return timed(["bash", "-c", sed_loop], lib)

    sd_work = os.path.join(args.work, "sd-work")
    names16 = [entry.split(".")[0] for entry in open(os.path.join(lib, "renfiles-16.txt")).read().split()]
    sd_pattern = "(" + "|".join(names16) + r")\."

    def run_sd():
        shutil.rmtree(sd_work, ignore_errors=True)
        os.makedirs(sd_work)
        for name in sources:
            shutil.copyfile(os.path.join(lib, name), os.path.join(sd_work, name))
        return timed(["sd", "-f", "i", sd_pattern, PREFIX + "${1}."] + sources, sd_work)

    def run_cp_adv():
        target = os.path.join(args.work, "adv-copy.inc")
        if os.path.exists(target):
            os.remove(target)
        return timed(["cp", os.path.join(adv, "resource.inc"), target], args.work)

    jobs = {
        "tool, 1 entry": lambda: run_tool(lib, 1),
        "tool, 16 entries": lambda: run_tool(lib, 16),
        "tool, 256 entries": lambda: run_tool(lib, 256),
        "cp of the files": run_cp,
        "tool, 16, over copies": lambda: run_tool_again(lib, 16),
        "tool, 1 MB entry": lambda: run_tool(lib, "big"),
        "sed, 16 entries": run_sed,
        "sd, 16 entries": run_sd,
        "tool, adversarial": lambda: run_tool(adv, 1),
        "cp, adversarial": run_cp_adv,
    }
    if shutil.which("sd") is None:
        print("sd is missing (Debian package sd: scripts/install-deps bench): its figures are left out")
        del jobs["sd, 16 entries"]
    for job in jobs.values():  # warm the page cache and the binaries
        job()
    times = {name: [] for name in jobs}
    memory = {name: 0 for name in jobs}
    for run in range(args.runs):
        print(f"round {run + 1} of {args.runs} ...", flush=True)
        for name, job in jobs.items():
            seconds, rss = job()
            times[name].append(seconds)
            memory[name] = max(memory[name], rss)
    median = {name: statistics.median(values) for name, values in times.items()}

    cpu = "unknown"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    processors = len(usable) if CPUS is None else len(CPUS)
    print()
    print(f"machine: {os.cpu_count()} CPUs (nproc), {cpu}; load average {os.getloadavg()[0]:.1f} at the end")
    print(f"timed commands run on: {'all ' + str(len(usable)) if CPUS is None else len(CPUS)} processors")
    print(f"library: {len(sources)} files, {total / 1e6:.1f} MB, largest {largest / 1e6:.2f} MB; "
          f"adversarial: one line of {adv_size / 1e6:.1f} MB, entry ol.pas; {args.runs} rounds")
    print()
    print(f"{'':24}{'median s':>10}{'fastest s':>11}{'peak RSS MiB':>14}")
    for name in jobs:
        print(f"{name:24}{median[name]:>10.4f}{min(times[name]):>11.4f}{memory[name] / 1024:>14.1f}")
    print()

    def ratios(a, b):
        return sorted(x / y for x, y in zip(times[a], times[b]))

    def spread(values):
        q = statistics.quantiles(values, n=4, method="inclusive") if len(values) > 1 else [values[0]] * 3
        return f"[{values[0]:.2f} {q[0]:.2f} | {q[2]:.2f} {values[-1]:.2f}]"

    results = []

    def check(label, values, limit, better_when_below=True):
        """`values`: the ratios of the rounds (or one figure); judged by their median."""
        value = statistics.median(values)
        ok = value <= limit if better_when_below else value >= limit
        relation = "<=" if better_when_below else ">="
        shown = spread(values) if len(values) > 1 else ""
        print(f"{label:46}{value:>8.2f} {shown:<27} target {relation} {limit:<5g} {'met' if ok else 'NOT MET'}")
        results.append(ok)

    def show(label, values):
        print(f"{label:46}{statistics.median(values):>8.2f} {spread(values):<27}")

    # The targets that depend on the processors: run against cp, 256
    # against 1 entry.
    against_cp, many_entries = {1: (1.80, 1.30), 2: (1.40, 1.20)}.get(processors, (1.10, 1.10))
    print("ratios: median of the rounds' own [lowest quartile | quartile highest]")
    check("16 entries / cp of the files", ratios("tool, 16 entries", "cp of the files"), against_cp)
    show("1 entry / cp of the files", ratios("tool, 1 entry", "cp of the files"))
    show("256 entries / cp of the files", ratios("tool, 256 entries", "cp of the files"))
    check("256 entries / 1 entry", ratios("tool, 256 entries", "tool, 1 entry"), many_entries)
    show("16 over copies / cp of the files", ratios("tool, 16, over copies", "cp of the files"))
    show("16 over copies / 16 fresh", ratios("tool, 16, over copies", "tool, 16 entries"))
    if processors >= 2:
        check("sed / 16 entries", ratios("sed, 16 entries", "tool, 16 entries"), 20, False)
    else:  # a target on two processors and more
        show("sed / 16 entries", ratios("sed, 16 entries", "tool, 16 entries"))
    if "sd, 16 entries" in jobs:
        check("sd / 16 entries", ratios("sd, 16 entries", "tool, 16 entries"), 4, False)
    check("adversarial / cp of the file", ratios("tool, adversarial", "cp, adversarial"), 5)
    check("adversarial, seconds", [median["tool, adversarial"]], 1)
    check("library peak RSS MiB (limit 2 x largest + 32)",
          [max(memory[n] for n in ("tool, 1 entry", "tool, 16 entries", "tool, 256 entries",
                                   "tool, 16, over copies")) / 1024],
          2 * largest / 2**20 + 32)
    check("1 MB entry peak RSS MiB (+ 64 x renfiles.txt)", [memory["tool, 1 MB entry"] / 1024],
          2 * largest / 2**20 + 32 + 64 * big_list / 2**20)
    check("adversarial peak RSS MiB (limit 2 x file + 32)", [memory["tool, adversarial"] / 1024],
          2 * adv_size / 2**20 + 32)
    print(f"targets: {sum(results)} of {len(results)} met on {processors} processors")
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
