"""Programs a case talks with line by line (a host's console, a session
script, our recorder): everything they print is logged and kept as it comes,
and the case waits, for a bounded time, for a line that begins a certain way
or asks a question and waits for its answer."""

import subprocess
import threading

from . import checks
from .checks import Failure


def start(session, what, argv, stop_timeout=5.0):
    """Starts a program of the session with its standard input open and its
    output read by a thread: each line goes to its log and to process.lines."""
    process = session.start(what, argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            stop_timeout=stop_timeout)
    process.lines = []
    log_file = open(session.log_path(what), "wb")

    def read():
        for raw in process.stdout:
            log_file.write(raw)
            log_file.flush()
            process.lines.append(raw.decode(errors="replace").rstrip("\n"))
        log_file.close()

    process.reader = threading.Thread(target=read, daemon=True)
    process.reader.start()
    return process


def wait_for_line(what, process, prefix, timeout, error_prefix=None, since=0, log_time=True):
    """The first line the process printed, from its line since on, that starts
    with prefix; fails if it exits, prints a line starting with error_prefix,
    or does not print the line in time."""
    def line():
        for text in process.lines[since:]:
            if text.startswith(prefix):
                return text
            if error_prefix and text.startswith(error_prefix):
                raise Failure("%s: %s" % (what, text))
        if process.poll() is not None and not process.reader.is_alive():
            raise Failure("%s exited with status %d before printing %r" % (what, process.returncode, prefix))
        return None

    return checks.wait_until(what, line, timeout, 0.01, log_time=log_time)


def ask(what, process, command, prefix, timeout, error_prefix=None, log_time=False):
    """Writes one line to the process and returns its answer: the first line
    after it that starts with prefix."""
    asked = len(process.lines)
    process.stdin.write(command.encode() + b"\n")
    process.stdin.flush()
    return wait_for_line(what, process, prefix, timeout, error_prefix, asked, log_time)
