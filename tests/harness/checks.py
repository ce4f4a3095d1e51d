"""Failures, checks and the log every case writes to."""

import os
import time

from .images import colour_distance, hex_colour


class Failure(Exception):
    """A failed check; the case ends and the script exits with status 1."""


class Skipped(Exception):
    """A case that cannot do its job on this machine, and says why; the
    script exits with SKIPPED_STATUS, which CTest shows as a skip."""


# CTest's SKIP_RETURN_CODE for every case test (cmake/OrvantaHarness.cmake).
SKIPPED_STATUS = 77


def log(message):
    print(message, flush=True)


def expect(condition, message):
    if not condition:
        raise Failure(message)
    log("ok: " + message)


def exit_status(check, *args):
    """Runs check(*args) as a script's whole job: 0 once it returns, 1, with
    the failure logged, if a check in it fails."""
    try:
        check(*args)
    except Failure as e:
        log("FAILED: %s" % e)
        return 1
    log("passed")
    return 0


class CheckList:
    """Checks that go on past a failure, for a script that reports every fault
    of what it inspects at once: check() logs each check, ok or failed, by
    what it asserts, and status() ends with the count of failures and gives
    the script's exit status, 0 passed or 1 failed."""

    def __init__(self):
        self.failures = []

    def check(self, condition, message):
        """Logs message as a check that passed or failed; returns condition."""
        log(("ok: " if condition else "FAILED: ") + message)
        if not condition:
            self.failures.append(message)
        return condition

    def status(self):
        if self.failures:
            log("%d check(s) failed" % len(self.failures))
            return 1
        log("passed")
        return 0


def expect_made_after(path, built, maker):
    """Checks that a file made from the build (a package) is there and newer
    than what it was made from, so that a check never passes on an old one;
    maker is the command that makes it again."""
    if not os.path.isfile(path):
        raise Failure("%s is not there: %s makes it" % (path, maker))
    if os.path.getmtime(path) < os.path.getmtime(built):
        raise Failure("%s is older than %s: %s makes it again" % (path, built, maker))
    log("ok: %s is there, made after %s" % (os.path.basename(path), os.path.basename(built)))


def wait_until(what, condition, timeout, interval=0.05, log_time=False):
    """Polls condition until it returns something truthy and returns that;
    fails once timeout seconds have passed. With log_time the wait's length
    is logged, for waits worth watching that are never a reason to fail."""
    started = time.monotonic()
    deadline = started + timeout
    while True:
        result = condition()
        if result:
            if log_time:
                log("measured: %s after %.2f s" % (what, time.monotonic() - started))
            return result
        if time.monotonic() > deadline:
            raise Failure("timed out after %.1f s waiting for %s" % (timeout, what))
        time.sleep(interval)


def wait_for_value(read, accept, timeout, interval=0.05):
    """Reads a value until accept(value) holds or timeout seconds pass, and
    returns the last value read: the caller's check then says what was wrong."""
    deadline = time.monotonic() + timeout
    while True:
        value = read()
        if accept(value) or time.monotonic() > deadline:
            return value
        time.sleep(interval)


def wait_settled(what, read, timeout, interval=0.25):
    """Reads a value until two reads in a row agree and returns it: for things
    that move for a while before they rest, such as a dialog fitting itself
    to its content."""
    last = [object()]

    def unchanged():
        now = read()
        same = now == last[0]
        last[0] = now
        return (now,) if same else None

    return wait_until(what, unchanged, timeout, interval)[0]


def expect_colour(what, actual, expected, tolerance):
    """Checks that a pixel is within tolerance of a colour in every channel."""
    if colour_distance(actual, expected) > tolerance:
        raise Failure("%s: %s, expected %s (tolerance %d)"
                      % (what, hex_colour(actual), hex_colour(expected), tolerance))
    log("ok: %s is %s" % (what, hex_colour(actual)))


def expect_not_colour(what, actual, unwanted, tolerance):
    """Checks that a pixel is further than tolerance from a colour."""
    if colour_distance(actual, unwanted) <= tolerance:
        raise Failure("%s: %s is still %s" % (what, hex_colour(actual), hex_colour(unwanted)))
    log("ok: %s is %s" % (what, hex_colour(actual)))
