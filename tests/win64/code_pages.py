#!/usr/bin/env python3
"""The Russian texts of vandrel.exe under Wine, in a Western and a Russian locale.

Usage: code_pages.py WINDOWS_BUILD

WINDOWS_BUILD is a Windows build folder of this tree (vandrel.exe and
tests/standin.exe, which stands in for fpc.exe and notepad.exe). Wine takes
its code pages from the Unix locale: C.UTF-8 gives the ANSI code page 1252
and the console code page 437, ru_RU.UTF-8 gives 1251 and 866. The Russian
locale is built with localedef into a private folder (LOCPATH) when the
machine lacks it.

On a terminal (a pseudo-terminal, where Wine gives the program a real
console) the Russian lines must read right in both locales. Written to a pipe
they are code page 866 bytes in both. The notes are code page 1251 in the
Russian locale and UTF-8 after a byte-order mark in the Western one, the
current folder included, whose name holds a letter of the locale's code page.
In folders named in Cyrillic, Greek and Chinese the notes name the folder
right in both locales: code page 1251 only where the ANSI code page is 1251
and it holds the name, else UTF-8 with the mark; never a "?". Last,
--install puts a Win64 build below LOCALAPPDATA of the Wine prefix (never
where an install is already) and the notes name it; --uninstall removes it.

WINEPREFIX and the other Wine settings come from the environment. Prints one
line per case and "code_pages: N passed, N failed"; exit status 1 when any
case fails, 2 on a usage error.
"""
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import catalogue  # noqa: E402
from pty_run import run_on_terminal, screen_text  # noqa: E402

NAME = "code_pages"
TIMEOUT = 120

# The texts as the catalogue writes them.
START = catalogue.russian("kStart")
QUESTION = catalogue.russian("kDeleteQuestion")
LISTS_MISSING = catalogue.russian("kListsMissing")
OUTSIDE_ENGLISH = catalogue.english("kOutsideOutput", "..\\up.pas")
OUTSIDE = catalogue.russian("kOutsideOutput", "..\\up.pas")
BUILD_FAILED = catalogue.russian("kBuildFailed", "3")
NOTES_LINES = [
    catalogue.notes("kCompiledIn") + "{folder}",
    " ",
    catalogue.notes("kCopyIt"),
    catalogue.notes("kEditFpcCfg"),
    catalogue.notes("kNoBlankAfterFu"),
    " ",
    catalogue.notes("kReady"),
]

# Folder names in three scripts, and whether code page 1251 holds them.
SCRIPT_FOLDERS = [("Библиотека", True), ("Βιβλιοθήκη", False), ("図書館", False)]

# name, environment, the library folder's name (a letter of the ANSI code
# page in it), how the notes are encoded and what they start with
LOCALES = [
    ("western", {"LC_ALL": "C.UTF-8"}, "Bibliothèque", "utf-8", b"\xef\xbb\xbf"),
    ("russian", {"LC_ALL": "ru_RU.UTF-8"}, "Библиотека", "cp1251", b""),
]


def russian_locale_env(scratch):
    """LOCPATH for ru_RU.UTF-8, empty when the system has it already."""
    probe = subprocess.run(["locale", "-a"], capture_output=True, text=True)
    names = {name.lower().replace("-", "") for name in probe.stdout.split()}
    if "ru_ru.utf8" in names:
        return {}
    folder = scratch / "locales"
    folder.mkdir()
    built = subprocess.run(["localedef", "-i", "ru_RU", "-f", "UTF-8", str(folder / "ru_RU.UTF-8")],
                           capture_output=True, text=True)
    # localedef warns (status 1) about some locales and still writes them.
    if not (folder / "ru_RU.UTF-8").is_dir():
        raise RuntimeError("localedef could not build ru_RU.UTF-8: " + built.stderr.strip())
    return {"LOCPATH": str(folder)}


def windows_path(path):
    """The path as Wine shows it: the Unix root is drive Z:."""
    return "Z:" + str(path).replace("/", "\\")


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def case(self, name, problems):
        if problems:
            self.failed += 1
            print(f"{NAME}: FAIL {name}")
            for problem in problems:
                print("    " + problem.replace("\n", "\n    "))
        else:
            self.passed += 1
            print(f"{NAME}: ok   {name}")


def make_library(folder, standin, needfiles):
    folder.mkdir(parents=True)
    if needfiles is None:
        return
    (folder / "needfiles.txt").write_bytes(needfiles)
    (folder / "renfiles.txt").write_bytes(b"")
    (folder / "kol.pas").write_bytes(b"unit KOL;\r\ninterface\r\nimplementation\r\nend.\r\n")
    # Found in the current folder, which comes before PATH in the search order.
    shutil.copy(standin, folder / "fpc.exe")
    shutil.copy(standin, folder / "notepad.exe")


def unit_header(cpu, system):
    """The first bytes of a unit compiled by 3.2.2: "PPU207", the compiler's
    version word, processor and system, little-endian flags."""
    version = (3 << 14) | (2 << 7) | 2
    return b"PPU207" + bytes([version & 0xFF, version >> 8, cpu, 0, system, 0]) + b"\x81\x10\x00\x00" + b"u" * 64


def install_under_wine(checks, wine, vandrel, scratch):
    """--install and --uninstall of a Win64 build in a folder named in Cyrillic:
    below LOCALAPPDATA of the Wine prefix, the notes naming the folder."""
    env = dict(os.environ)
    env.update({"WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml=", "LC_ALL": "C.UTF-8"})
    folder = scratch / "install" / "Библиотека"
    (folder / "portedlib").mkdir(parents=True)
    (folder / "portedlib" / "kol.ppu").write_bytes(unit_header(8, 37))
    (folder / "portedlib" / "kol.o").write_bytes(b"object")
    (folder / "portedlib" / "kol.pas").write_bytes(b"unit kol;\r\n")
    local = subprocess.run([wine, "cmd", "/c", "echo %LOCALAPPDATA%"], capture_output=True, env=env,
                           timeout=TIMEOUT).stdout.decode("utf-8", "replace").strip()
    kol = local + "\\FreePascal\\fppkg\\units\\x86_64-win64\\kol"
    unix = subprocess.run(["winepath", "-u", kol], capture_output=True, env=env, timeout=TIMEOUT)
    place = Path(unix.stdout.decode().strip())
    if not local or unix.returncode != 0 or place.exists():
        checks.case("install under Wine", [f"no free install folder to try ({kol!r})"])
        return
    problems = []
    run = subprocess.run([wine, str(vandrel), "--install"], capture_output=True, cwd=folder, env=env,
                         timeout=TIMEOUT)
    if run.returncode != 0:
        problems.append(f"--install: exit status {run.returncode}: {run.stderr!r}")
    for name in ("kol.ppu", "kol.o", "vandrel-installed.txt", "lazarus/kol.pas", "lazarus/kol_package.lpk"):
        if not (place / name).is_file():
            problems.append(f"not installed: {name}")
    if f"Installed the KOL library for x86_64-win64 into {kol}\r\n".encode() not in run.stdout:
        problems.append(f"--install said {run.stdout!r}")
    notes = (folder / "vandrelinfo.txt").read_bytes() if (folder / "vandrelinfo.txt").is_file() else b""
    first = ("\ufeffБиблиотека KOL скомпилирована в " + kol + "\r\n").encode("utf-8")
    if not notes.startswith(first):
        problems.append(f"the notes start {notes[:len(first) + 20]!r}, expected {first!r}")
    run = subprocess.run([wine, str(vandrel), "--uninstall"], capture_output=True, cwd=folder, env=env,
                         timeout=TIMEOUT)
    if run.returncode != 0 or place.exists():
        problems.append(f"--uninstall: exit status {run.returncode}, {place} there: {place.exists()}")
    checks.case("install and uninstall under Wine", problems)


def main():
    if len(sys.argv) != 2:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    build = Path(sys.argv[1]).resolve()
    vandrel = build / "vandrel.exe"
    standin = build / "tests" / "standin.exe"
    for program in (vandrel, standin):
        if not program.is_file():
            print(f"{NAME}: no such program: {program}", file=sys.stderr)
            return 2
    wine = shutil.which("wine")
    if wine is None:
        print(f"{NAME}: wine is not installed (Debian: wine wine64)", file=sys.stderr)
        return 1

    scratch = Path(tempfile.mkdtemp(prefix=NAME + "."))
    scratch = scratch.resolve()
    checks = Checks()
    try:
        russian_env = russian_locale_env(scratch)
        for locale_name, locale_env, folder_name, notes_codec, notes_mark in LOCALES:
            env = dict(os.environ)
            env.update({"WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml="})
            for variable in ("LANG", "LC_CTYPE", "LOCPATH"):
                env.pop(variable, None)
            env.update(locale_env)
            if locale_name == "russian":
                env.update(russian_env)
            place = scratch / locale_name
            place.mkdir()

            # On the console: every Russian line reads right. The failed
            # build's line has the status between its Russian words.
            console_cases = [
                ("lists missing", None, b"\r", [LISTS_MISSING], {}, 1),
                ("entry outside portedlib", b"kol.pas\r\n..\\up.pas\r\n", b"\r",
                 [OUTSIDE_ENGLISH, OUTSIDE], {}, 0),
                ("whole run", b"kol.pas\r\n", b"N\r", [START, QUESTION], {}, 0),
                ("failed build", b"kol.pas\r\n", b"\r", [START, BUILD_FAILED], {"VANDREL_STANDIN_STATUS_FPC": "3"}, 1),
            ]
            for index, (case_name, needfiles, typed, lines, case_env, want_status) in enumerate(console_cases):
                folder = place / f"console{index}" / folder_name
                make_library(folder, standin, needfiles)
                (folder.parent / "up.pas").write_bytes(b"unit up;\r\n")
                status, shown = run_on_terminal([wine, str(vandrel)], typed, TIMEOUT, cwd=folder,
                                                env={**env, **case_env})
                screen = screen_text(shown)
                problems = []
                if status != want_status:
                    problems.append(f"exit status {status}")
                # A line as written, the echo of an answer typed after it.
                shown_lines = screen.split("\n")
                for line in lines:
                    if not any(row.startswith(line.rstrip()) for row in shown_lines):
                        problems.append(f"not on the console: {line.rstrip()}")
                if problems:
                    problems.append("the console showed:\n" + screen)
                checks.case(f"{locale_name}: console: {case_name}", problems)

            # To a pipe: the code page 866 bytes, and the notes.
            folder = place / "pipe" / folder_name
            make_library(folder, standin, b"kol.pas\r\n")
            run = subprocess.run([wine, str(vandrel)], input=b"N\r\n", capture_output=True, cwd=folder,
                                 env=env, timeout=TIMEOUT)
            problems = []
            if run.returncode != 0:
                problems.append(f"exit status {run.returncode}")
            for line in (START + "\r\n", "\r\n" + QUESTION):
                if line.encode("cp866") not in run.stdout:
                    problems.append(f"not in code page 866 in the output: {line.strip()}")
            if problems:
                problems.append(f"the output: {run.stdout!r}")
            checks.case(f"{locale_name}: pipe: code page 866", problems)

            notes_path = folder / "vandrelinfo.txt"
            expected = notes_mark + "".join(
                line.format(folder=windows_path(folder / "portedlib")) + "\r\n" for line in NOTES_LINES
            ).encode(notes_codec)
            got = notes_path.read_bytes() if notes_path.is_file() else b"(no notes file)"
            problems = []
            if got != expected:
                problems.append(f"the notes are\n{got!r}\nexpected\n{expected!r}")
            checks.case(f"{locale_name}: notes in {notes_codec}" + (" with the mark" if notes_mark else ""),
                        problems)

            # The notes in a folder of each script: the encoding that holds
            # the name, and the name whole.
            for script_name, in_cp1251 in SCRIPT_FOLDERS:
                folder = place / "scripts" / script_name / "lib"
                make_library(folder, standin, b"kol.pas\r\n")
                run = subprocess.run([wine, str(vandrel)], input=b"N\r\n", capture_output=True, cwd=folder,
                                     env=env, timeout=TIMEOUT)
                cp1251 = locale_name == "russian" and in_cp1251
                codec, mark = ("cp1251", b"") if cp1251 else ("utf-8", b"\xef\xbb\xbf")
                expected = mark + "".join(
                    line.format(folder=windows_path(folder / "portedlib")) + "\r\n" for line in NOTES_LINES
                ).encode(codec)
                notes_path = folder / "vandrelinfo.txt"
                got = notes_path.read_bytes() if notes_path.is_file() else b"(no notes file)"
                problems = [] if run.returncode == 0 else [f"exit status {run.returncode}"]
                if got != expected:
                    problems.append(f"the notes are\n{got!r}\nexpected\n{expected!r}")
                if b"?" in got:
                    problems.append("a '?' in the notes")
                checks.case(f"{locale_name}: notes in a folder named {script_name}, in {codec}", problems)
        install_under_wine(checks, wine, vandrel, scratch)
    finally:
        if checks.failed == 0:
            shutil.rmtree(scratch, ignore_errors=True)
        else:
            print(f"{NAME}: scratch folder kept: {scratch}")
    print(f"{NAME}: {checks.passed} passed, {checks.failed} failed")
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
