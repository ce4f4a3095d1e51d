"""One case's world: an output folder for its logs and screenshots, a HOME of
its own, and the servers it starts (an X display, a JACK server), all ended
when the session closes."""

import os
import shutil
import subprocess
import tempfile

from . import jack, processes, xdisplay
from .checks import log


class Session:
    def __init__(self, name, output_dir, screen=(1280, 800)):
        self.name = name
        self.output_dir = output_dir
        self.screen = screen
        os.makedirs(output_dir, exist_ok=True)
        self.root = tempfile.mkdtemp(prefix="orvanta-%s-" % name)
        self.home = os.path.join(self.root, "home")
        os.makedirs(self.home)
        self.jack_name = "orvanta-%s-%d" % (name, os.getpid())
        self.extra_env = {}
        self.display = None
        self.jack = None
        self.logs = []
        self.shots = 0
        self._mounts = []
        self._cleanups = []

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def env(self):
        """The environment for every program the case starts."""
        env = dict(os.environ)
        env["HOME"] = self.home
        env = self.display.env(env) if self.display is not None else env
        env = jack.client_env(env, self.jack_name)
        env.update(self.extra_env)
        return env

    def log_file(self, what):
        """A new log file in the output folder, open for writing."""
        path = os.path.join(self.output_dir, "%s-%s.log" % (self.name, what))
        self.logs.append(path)
        return open(path, "wb")

    def on_close(self, cleanup):
        """Calls cleanup when the session closes, the last added first."""
        self._cleanups.append(cleanup)

    # Servers -----------------------------------------------------------------
    def start_x(self):
        self.display = xdisplay.start_xvfb(self.screen[0], self.screen[1], self.log_file("xvfb"))
        return self.display

    def start_jack(self, **options):
        """Starts (or starts again, after it was killed) the case's JACK server."""
        self.jack = jack.start_jack(self.jack_name, self.env(), self.log_file("jackd"), **options)
        return self.jack

    def kill_jack(self):
        """Ends the JACK server at once with SIGKILL, as a crash would."""
        if self.jack is not None:
            processes.kill(self.jack.process)
            self.jack = None

    def jack_ports(self):
        return jack.ports(self.env())

    def run(self, *args, timeout=10, check=True):
        return processes.run(args, env=self.env(), timeout=timeout, check=check)

    # Screenshots -------------------------------------------------------------
    def screenshot(self, label, keep=True):
        shot = self.display.screenshot()
        if keep:
            self.keep(shot, label)
        return shot

    def keep(self, shot, label):
        """Saves a screenshot into the output folder, numbered in the order taken."""
        self.shots += 1
        shot.save(os.path.join(self.output_dir, "%s-%02d-%s.png" % (self.name, self.shots, label)))

    # File systems ------------------------------------------------------------
    def mount_tmpfs(self, path, options):
        """Mounts a fresh tmpfs on path (made if missing); False where mounting is not allowed."""
        os.makedirs(path, exist_ok=True)
        result = subprocess.run(["mount", "-t", "tmpfs", "-o", options, "orvanta-e2e", path],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=10)
        if result.returncode != 0:
            log("note: cannot mount a tmpfs on %s: %s" % (path, result.stdout.decode(errors="replace").strip()))
            return False
        self._mounts.append(path)
        return True

    def remount_read_only(self, path):
        processes.run(["mount", "-o", "remount,ro", path])

    def unmount_all(self):
        while self._mounts:
            path = self._mounts.pop()
            subprocess.run(["umount", "-l", path], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10)

    # -------------------------------------------------------------------------
    def show_logs(self, suffixes=("-app.log",), characters=4000):
        """Prints the end of each non-empty log whose name ends with one of the suffixes."""
        for path in self.logs:
            if path.endswith(tuple(suffixes)) and os.path.getsize(path) > 0:
                with open(path, errors="replace") as f:
                    log("--- %s\n%s" % (path, f.read()[-characters:]))

    def close(self):
        while self._cleanups:
            try:
                self._cleanups.pop()()
            except Exception as e:
                log("note: a clean-up step failed: %s" % e)
        if self.jack is not None:
            jack.stop_jack(self.jack)
            self.jack = None
        xdisplay.stop_xvfb(self.display)
        self.unmount_all()
        shutil.rmtree(self.root, ignore_errors=True)
