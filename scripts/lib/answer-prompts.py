#!/usr/bin/env python3
# Runs a tool that reads its PINs only from a terminal (softhsm2-util, pkcs11-tool) on a
# pseudo-terminal of its own and answers each prompt with the next line of a file, so that no PIN
# goes through an argument or the environment.
# Usage: answer-prompts.py ANSWERS_FILE COMMAND [ARGUMENT...]
#   ANSWERS_FILE  one answer a line, in the order the tool asks
# The tool's output goes to standard output (the answers are not echoed: the tools turn echo off);
# the exit status is the tool's, or 1 when it asks more than the file answers or asks with echo on.
import os
import pty
import sys
import termios
import time


def main():
    if len(sys.argv) < 3:
        sys.stderr.write("usage: answer-prompts.py ANSWERS_FILE COMMAND [ARGUMENT...]\n")
        return 2
    with open(sys.argv[1], "rb") as answers_file:
        answers = answers_file.read().splitlines()
    pid, fd = pty.fork()
    if pid == 0:
        try:
            os.execvp(sys.argv[2], sys.argv[2:])
        finally:
            os._exit(127)
    seen = b""
    while True:
        try:
            chunk = os.read(fd, 4096)
        except OSError:  # the tool closed its terminal (EIO on Linux)
            break
        if not chunk:
            break
        sys.stdout.buffer.write(chunk)
        sys.stdout.flush()
        seen = (seen + chunk)[-200:]
        # A prompt: the output stops after "PIN:" or "PIN: " and waits for a line.
        if seen.rstrip(b" ").endswith(b":") and b"PIN" in seen.splitlines()[-1]:
            # The answer goes once the tool has turned echo off, which also drops what was typed
            # before: written earlier, the answer would be lost, or shown.
            deadline = time.monotonic() + 10
            while termios.tcgetattr(fd)[3] & termios.ECHO and time.monotonic() < deadline:
                time.sleep(0.01)
            if not answers or termios.tcgetattr(fd)[3] & termios.ECHO:
                sys.stderr.write("answer-prompts.py: a prompt with echo on, or one answer too many\n")
                os.kill(pid, 9)
                os.waitpid(pid, 0)
                return 1
            # A carriage return, as the Enter key sends: some tools read the terminal raw.
            os.write(fd, answers.pop(0) + b"\r")
            seen = b""
    _, wait_status = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(wait_status)


if __name__ == "__main__":
    sys.exit(main())
