#!/usr/bin/env python3
"""Runs a program on a pseudo-terminal, as if in a terminal window.

Usage: pty_run.py [--input TEXT] [--timeout SECONDS] [--text] OUTPUT -- PROGRAM [ARGS...]

The program gets the terminal (250 columns wide, so that no line wraps) as
standard input, output and error; Wine gives a Windows program on it a real
console. TEXT (with \\r for Enter) is typed once the program has written
something and then nothing for a second, as it does while it waits for an
answer: typed earlier, the terminal would still take it in its own line mode.
Everything that appears on the terminal is saved to OUTPUT, as it came, or
with --text as its text (see screen_text). The exit status is the program's,
124 when it did not end within the time.
"""
import argparse
import errno
import fcntl
import os
import pty
import re
import select
import struct
import subprocess
import sys
import termios
import time

QUIET_SECONDS = 1.0


def run_on_terminal(command, typed=b"", timeout=120, cwd=None, env=None):
    """Runs `command` on a new terminal; returns (exit status, bytes shown)."""
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 250, 0, 0))

    def take_terminal():
        # A session of its own, with the terminal as its controlling one.
        os.setsid()
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    process = subprocess.Popen(command, stdin=slave, stdout=slave, stderr=slave, cwd=cwd, env=env,
                               preexec_fn=take_terminal, close_fds=True)
    os.close(slave)
    pending = typed
    received = bytearray()
    last_output = None
    deadline = time.monotonic() + timeout
    status = None
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            process.kill()
            process.wait()
            status = 124
            break
        ready, _, _ = select.select([master], [], [], min(left, 0.25))
        if pending and last_output is not None and time.monotonic() - last_output >= QUIET_SECONDS:
            os.write(master, pending)
            pending = b""
        if ready:
            try:
                chunk = os.read(master, 65536)
            except OSError as error:
                if error.errno != errno.EIO:  # EIO: the terminal's last user has gone
                    raise
                chunk = b""
            if not chunk:
                break
            received += chunk
            last_output = time.monotonic()
        elif process.poll() is not None:
            # Ended, and nothing more is waiting on the terminal.
            break
    if status is None:
        status = process.wait()
    os.close(master)
    return status, bytes(received)


def screen_text(shown):
    """The text of a terminal transcript: UTF-8, without the terminal's
    control sequences and carriage returns, blanks at line ends dropped."""
    text = shown.decode("utf-8", errors="replace")
    # The console draws a blank that ends a write as a move of the cursor.
    text = re.sub(r"\x1b\[([0-9]*)C", lambda move: " " * int(move.group(1) or 1), text)
    text = re.sub(r"\x1b\[[0-9;?]*[ -/]*[@-~]|\x1b\][^\x07\x1b]*(\x07|\x1b\\)|\x1b[=>]", "", text)
    text = text.replace("\r", "")
    return "\n".join(line.rstrip() for line in text.split("\n"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--input", default="")
    parser.add_argument("--timeout", type=float, default=120)
    parser.add_argument("--text", action="store_true")
    parser.add_argument("output")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no program given")
    typed = args.input.encode().decode("unicode_escape").encode("latin-1")
    status, shown = run_on_terminal(command, typed, args.timeout)
    with open(args.output, "wb") as out:
        out.write(screen_text(shown).encode("utf-8") if args.text else shown)
    return status


if __name__ == "__main__":
    sys.exit(main())
