"""Child processes: each is ended by its PID with a bounded wait, and all that
are still running are ended when the script exits, a SIGTERM included."""

import atexit
import os
import signal
import subprocess

from .checks import Failure

_running = []


def start(args, env=None, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT,
          own_group=False, **options):
    """Starts a process and keeps it for stop_all. With own_group it leads a
    process group of its own, and stop ends the whole group (for programs such
    as Wine that start helpers of their own)."""
    process = subprocess.Popen([str(a) for a in args], env=env, stdin=stdin, stdout=stdout, stderr=stderr,
                               start_new_session=own_group, **options)
    process.own_group = own_group
    _running.append(process)
    return process


def _send(process, signal_number):
    try:
        if process.own_group:
            os.killpg(process.pid, signal_number)
        else:
            process.send_signal(signal_number)
    except (ProcessLookupError, PermissionError):
        pass


def stop(process, timeout=5.0, signal_number=signal.SIGTERM):
    """Ends a process started here: the signal, then SIGKILL if it is still
    there after timeout seconds. Returns its exit status. A process with a
    group of its own takes what is left of its group with it."""
    if process is None:
        return None
    if process.poll() is None:
        _send(process, signal_number)
        try:
            process.wait(timeout)
        except subprocess.TimeoutExpired:
            _send(process, signal.SIGKILL)
            process.wait(timeout)
    if process.own_group:
        # The leader is gone, but helpers in its group (a plugin scanner a
        # host started, Wine's services) may be left.
        _send(process, signal.SIGKILL)
    forget(process)
    return process.returncode


def kill(process, timeout=5.0):
    """Ends a process at once with SIGKILL, as a crash would."""
    return stop(process, timeout, signal.SIGKILL)


def forget(process):
    if process in _running:
        _running.remove(process)


def stop_all():
    for process in reversed(list(_running)):
        try:
            stop(process)
        except Exception:
            pass


def wait_for_exit(process, what, timeout):
    """The process's exit status; fails if it has not ended within timeout seconds."""
    try:
        status = process.wait(timeout)
    except subprocess.TimeoutExpired:
        raise Failure("%s did not exit within %d s" % (what, timeout))
    forget(process)
    return status


def run(args, env=None, timeout=10, check=True, merge_output=False, own_group=False):
    """Runs a command to its end and returns its standard output as text;
    with merge_output, its standard error is part of that text. With
    own_group it runs in a process group of its own, as a program that
    starts helpers should."""
    args = [str(a) for a in args]
    try:
        result = subprocess.run(args, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT if merge_output else subprocess.PIPE, timeout=timeout,
                                start_new_session=own_group)
    except subprocess.TimeoutExpired:
        raise Failure("%s did not finish within %d s" % (" ".join(args), timeout))
    output = result.stdout.decode(errors="replace")
    if check and result.returncode != 0:
        complaint = output if merge_output else result.stderr.decode(errors="replace")
        raise Failure("%s failed with status %d:\n%s" % (" ".join(args), result.returncode, complaint.strip()[-3000:]))
    return output


def _stopped_by_signal(signal_number, frame):
    # Raised where the script is, so that every `with` and `finally` on the way
    # out ends what it started; stop_all at exit catches the rest.
    raise Failure("stopped by %s" % signal.Signals(signal_number).name)


def install_exit_handlers():
    """Ends every process started here on any exit: a normal end, an uncaught
    exception, SIGTERM (a test runner's timeout) or SIGHUP."""
    atexit.register(stop_all)
    for signal_number in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(signal_number, _stopped_by_signal)
