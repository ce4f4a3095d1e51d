"""The CPU time a running process takes, and each of its threads, read from
/proc while it runs."""

import os
import time


def cpu_seconds(stat_path):
    """User and system CPU time so far of the process or thread whose stat file this is."""
    with open(stat_path) as f:
        # The command name may hold spaces; the fields after it are plain.
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def thread_cpu_seconds(pid):
    """CPU time so far of each thread of a process, by thread id: (name, seconds)."""
    threads = {}
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/comm" % (pid, tid)) as f:
                name = f.read().strip()
            threads[int(tid)] = (name, cpu_seconds("/proc/%d/task/%s/stat" % (pid, tid)))
        except OSError:
            pass  # the thread ended meanwhile
    return threads


class CpuShare:
    """A process's share of one core from now until finish(), in per cent,
    with the parts of its threads: the main thread's under the name main,
    each thread named in parts under its own name, the rest together under
    the name rest."""

    def __init__(self, pid, parts=(), main="main thread", rest="other threads"):
        self.pid = pid
        self.named = tuple(parts)
        self.main, self.rest = main, rest
        self.threads_before, self.cpu_before = thread_cpu_seconds(pid), cpu_seconds("/proc/%d/stat" % pid)
        self.wall_before = time.monotonic()

    def finish(self):
        threads_after, cpu_after = thread_cpu_seconds(self.pid), cpu_seconds("/proc/%d/stat" % self.pid)
        wall = time.monotonic() - self.wall_before
        self.total = 100.0 * (cpu_after - self.cpu_before) / wall
        self.parts = dict.fromkeys((self.main,) + self.named + (self.rest,), 0.0)
        for tid, (name, seconds) in threads_after.items():
            share = 100.0 * (seconds - self.threads_before.get(tid, (name, 0.0))[1]) / wall
            part = self.main if tid == self.pid else name if name in self.named else self.rest
            self.parts[part] += share
        return self

    def __str__(self):
        return "%.2f %% of one core (%s)" % (
            self.total, ", ".join("%s %.2f %%" % (part, share) for part, share in self.parts.items()))


def measure(shares, seconds):
    """Finishes the CpuShares after the given number of seconds and returns them."""
    # A measurement over a fixed stretch of time: the sleep is the measurement.
    time.sleep(seconds)
    return [share.finish() for share in shares]
