#!/usr/bin/env python3
"""Types a command line and Tab keys into an interactive bash that loads bash-completion, then
turns the line into an `echo` so that nothing it names runs, and prints what the terminal
showed (the completed line comes out as "LINE:<line>", candidate lists as they are shown).

Usage: tab_completion.py 'nodewright-cli sea' [number of tabs]"""
import os
import pty
import select
import sys

PROMPT = b"PROMPT> "
WAIT_SECONDS = 30  # a safety net for a hung shell, not a measurement


def read_until(fd, token, seen=b""):
    while token not in seen:
        ready, _, _ = select.select([fd], [], [], WAIT_SECONDS)
        if not ready:
            sys.exit(f"tab_completion: no {token!r} from bash; it showed: {seen!r}")
        try:
            chunk = os.read(fd, 4096)
        except OSError:
            chunk = b""
        if not chunk:
            sys.exit(f"tab_completion: bash ended; it showed: {seen!r}")
        seen += chunk
    return seen


def main():
    line = sys.argv[1].encode()
    tabs = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    env = dict(os.environ, PS1=PROMPT.decode(), TERM="dumb", INPUTRC="/dev/null",
               HISTFILE="/dev/null")
    pid, fd = pty.fork()
    if pid == 0:
        os.execvpe("bash", ["bash", "--norc", "--noprofile", "-i"], env)
    read_until(fd, PROMPT)
    os.write(fd, b"source /usr/share/bash-completion/bash_completion\n")
    read_until(fd, PROMPT)
    # Ctrl-A, then "echo LINE:" before what the Tabs made of the line.
    os.write(fd, line + b"\t" * tabs + b"\x01echo LINE:\n")
    shown = read_until(fd, PROMPT, read_until(fd, b"\nLINE:"))
    os.write(fd, b"exit\n")
    os.waitpid(pid, 0)
    sys.stdout.write(shown.decode(errors="replace").replace("\r", ""))


if __name__ == "__main__":
    main()
