"""One case's world: an output folder for its logs and screenshots, a HOME of
its own, ALSA's configuration, the servers it starts (an X display, a JACK
server, a PipeWire) and the programs it runs, all ended when the session
closes."""

import hashlib
import os
import shutil
import signal
import subprocess
import tempfile
import time

from . import alsa, jack, pipewire, processes, xdisplay
from .checks import Failure, log


class Session:
    def __init__(self, name, output_dir, screen=(1280, 800)):
        self.name = name
        self.output_dir = output_dir
        self.screen = screen
        os.makedirs(output_dir, exist_ok=True)
        self.root = tempfile.mkdtemp(prefix="orvanta-%s-" % name)
        self.home = os.path.join(self.root, "home")
        os.makedirs(self.home)
        # JACK keeps a machine-wide table of eight servers, and a server that
        # is killed outright leaves its entry behind; only a server of the
        # same name takes such an entry back. So the name is fixed for a case
        # and an output folder (a build folder's), and the next run of the
        # case reclaims what a killed run left.
        folder_hash = hashlib.sha1(os.path.abspath(output_dir).encode()).hexdigest()[:8]
        self.jack_name = "orvanta-%s-%s" % (name, folder_hash)
        self.extra_env = {}
        self.display = None
        self.jack = None
        self.alsa = alsa.AlsaConfig(self.path("alsa"))
        self.pipewire = None
        self.pipewire_runs = 0
        # Whether JACK programs load PipeWire's libjack, as under pw-jack.
        self.jack_on_pipewire = False
        self.logs = []
        self.shots = 0
        # (process, seconds it is given to end), ended when the session closes.
        self.processes = []
        self._mounts = []
        self._cleanups = []

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def env(self, update=None):
        """The environment for every program the case starts: the private HOME
        with its XDG folders, the case's display (or one that cannot exist,
        so that JUCE does not try ":0", which may be another test's Xvfb about
        to go away), its JACK server or its PipeWire, its own ALSA
        configuration, and no plugin search path from outside; with update
        on top."""
        env = dict(os.environ)
        env.update({"HOME": self.home,
                    "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
                    "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
                    "XDG_DATA_HOME": os.path.join(self.home, ".local", "share")})
        for key in ("WAYLAND_DISPLAY", "LV2_PATH", "VST3_PATH"):
            env.pop(key, None)
        if self.display is not None:
            env = self.display.env(env)
        else:
            env["DISPLAY"] = ":none"
        env = jack.client_env(env, self.jack_name)
        env = self.alsa.env(env)
        if self.pipewire is not None:
            env = self.pipewire.env(env)
        if self.jack_on_pipewire:
            # PipeWire's libjack would take a server name for a PipeWire remote.
            env.pop("JACK_DEFAULT_SERVER", None)
            env["LD_LIBRARY_PATH"] = pipewire.JACK_LIBRARY_PATH + (":" + env["LD_LIBRARY_PATH"]
                                                                   if env.get("LD_LIBRARY_PATH") else "")
            env["PIPEWIRE_QUANTUM"] = "%d/%d" % (pipewire.CLOCK[1], pipewire.CLOCK[0])
        env.update(self.extra_env)
        env.update(update or {})
        return env

    def path(self, *parts):
        """A path in the session's own folder, which goes when it closes."""
        return os.path.join(self.root, *parts)

    def log_path(self, what):
        """The path of a log in the output folder, listed for show_logs."""
        path = os.path.join(self.output_dir, "%s-%s.log" % (self.name, what))
        if path not in self.logs:
            self.logs.append(path)
        return path

    def log_file(self, what):
        """A new log file in the output folder, open for writing."""
        return open(self.log_path(what), "wb")

    def on_close(self, cleanup):
        """Calls cleanup when the session closes, the last added first."""
        self._cleanups.append(cleanup)

    # Programs ----------------------------------------------------------------
    def start(self, what, argv, stdin=subprocess.DEVNULL, stdout=None, stderr=None, stop_timeout=5.0,
              env_update=None, **options):
        """Starts a program in a process group of its own, so that helpers it
        starts (Ardour's plugin scanner) end with it; what it prints goes to
        its log unless stdout or stderr is given. Its environment is the
        session's, with env_update on top. It is ended when the session
        closes, given stop_timeout seconds to go."""
        log("starting %s: %s" % (what, " ".join(str(a) for a in argv)))
        if stdout is None or stderr is None:
            log_file = self.log_file(what)
            stdout = log_file if stdout is None else stdout
            stderr = (subprocess.STDOUT if stdout is log_file else log_file) if stderr is None else stderr
        process = processes.start(argv, env=self.env(env_update), stdin=stdin, stdout=stdout, stderr=stderr,
                                  own_group=True, **options)
        process.what = what
        self.processes.append((process, stop_timeout))
        return process

    def stop(self, process, timeout=5.0):
        """Ends a program the session started, and what is left of its group."""
        if process.poll() is not None and process.returncode != 0:
            log("note: %s (pid %d) had already ended with status %d"
                % (getattr(process, "what", "?"), process.pid, process.returncode))
        processes.stop(process, timeout)
        self.processes = [(p, t) for p, t in self.processes if p is not process]

    def run(self, *argv, timeout=30, check=True, env_update=None):
        """Runs a command to its end in a group of its own and returns what it
        printed, its standard error included."""
        return processes.run(argv, env=self.env(env_update), timeout=timeout, check=check, merge_output=True,
                             own_group=True)

    def dump_stacks(self, process):
        """Logs where every thread of a program that stopped answering waits."""
        if process.poll() is not None:
            return
        if shutil.which("gdb") is None:
            log("note: no gdb to show where %s waits" % process.what)
            return
        output = self.run("gdb", "-p", str(process.pid), "-batch", "-ex", "thread apply all bt", timeout=120,
                          check=False)
        path = self.log_path("%s-stacks" % process.what)
        with open(path, "w") as f:
            f.write(output)
        log("note: the stacks of %s (pid %d) are in %s" % (process.what, process.pid, path))

    # Servers -----------------------------------------------------------------
    def start_x(self):
        self.display = xdisplay.start_xvfb(self.screen[0], self.screen[1], self.log_file("xvfb"))
        return self.display

    def start_jack(self, rate=48000, period=256, attempts=3, what="jackd"):
        """Starts (or starts again, after it was stopped or killed) the case's
        JACK dummy server and waits until it answers. A server that gives up
        while starting is tried again: JACK shares one table of servers
        among all the machine's."""
        for attempt in range(1, attempts + 1):
            try:
                self.jack = jack.start_jack(self.jack_name, self.env(), self.log_file(what), rate, period)
                return self.jack
            except jack.JackExited as e:
                log("note: %s while starting (attempt %d of %d)" % (e, attempt, attempts))
        raise Failure("jackd did not start in %d attempts" % attempts)

    def stop_jack(self):
        """Ends the JACK server; its clients hear it go."""
        if self.jack is not None:
            processes.stop(self.jack.process, 15)
            self.jack = None

    def kill_jack(self):
        """Ends the JACK server at once with SIGKILL, as a crash would."""
        if self.jack is not None:
            processes.kill(self.jack.process)
            self.jack = None

    def start_pipewire(self, with_session_manager=True):
        """Starts the case's PipeWire (pipewire.py), which its programs then
        reach, its JACK programs through PipeWire's libjack."""
        self.pipewire = pipewire.PipeWire(self, with_session_manager)
        self.jack_on_pipewire = True
        return self.pipewire

    def stop_pipewire(self):
        if self.pipewire is not None:
            self.pipewire.stop()
        self.jack_on_pipewire = False

    def jack_ports(self):
        return jack.ports(self.env())

    def jack_audio_ports(self, client):
        return jack.audio_ports(self.env(), client)

    def jack_connections(self, port):
        return jack.connections(self.env(), port)

    def jack_connect(self, source, destination):
        jack.connect(self.env(), source, destination)

    # Screenshots -------------------------------------------------------------
    def screenshot(self, label, keep=True):
        shot = self.display.screenshot()
        if keep:
            self.keep(shot, label)
        return shot

    def look_until(self, label, condition, timeout=10.0, in_a_row=2):
        """Screenshots until condition(shot) holds on in_a_row looks in a row, or
        timeout seconds pass; logs how long that took, keeps the last look and
        returns it, for the caller's check to pass or fail on. How fast the
        screen follows is measured here, never asserted."""
        started = time.monotonic()
        held = 0
        while True:
            shot = self.screenshot(label, keep=False)
            elapsed = time.monotonic() - started
            held = held + 1 if condition(shot) else 0
            if held == in_a_row or elapsed > timeout:
                break
            time.sleep(0.05)

        log("measured: %s after %.2f s" % (label, elapsed))
        self.keep(shot, label)
        return shot

    def look_until_steady(self, label, part, unlike=None, timeout=10.0, looks=3):
        """Screenshots until part(shot), a crop, is the same on that many looks in
        a row (and, given unlike, differs from it): for a thing on screen that
        goes through passing states, such as a control that shows a press,
        before it settles. Returns the last look, as look_until does."""
        last = [None]

        def steady(shot):
            now = part(shot)
            same = last[0] is not None and now.same_as(last[0])
            last[0] = now
            return same and (unlike is None or not now.same_as(unlike))

        return self.look_until(label, steady, timeout, looks - 1)

    def keep(self, shot, label):
        """Saves a screenshot into the output folder, numbered in the order taken."""
        self.shots += 1
        shot.save(os.path.join(self.output_dir, "%s-%02d-%s.png" % (self.name, self.shots, label)))

    # File systems ------------------------------------------------------------
    def mount_tmpfs(self, path, options):
        """Mounts a fresh tmpfs on path (made if missing). A case that mounts
        is marked cases.mounting, which finds it a place where it may."""
        os.makedirs(path, exist_ok=True)
        processes.run(["mount", "-t", "tmpfs", "-o", options, "orvanta-e2e", path])
        self._mounts.append(path)

    def remount_read_only(self, path):
        # The mount point's own flag: a user namespace may not change the
        # options of the file system itself.
        processes.run(["mount", "-o", "remount,bind,ro", path])

    def unmount_all(self):
        while self._mounts:
            path = self._mounts.pop()
            subprocess.run(["umount", "-l", path], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10)

    # -------------------------------------------------------------------------
    def show_logs(self, suffixes=("-app.log",), characters=4000):
        """Prints the end of each non-empty log whose name ends with one of the suffixes."""
        for path in self.logs:
            if path.endswith(tuple(suffixes)) and os.path.exists(path) and os.path.getsize(path) > 0:
                with open(path, errors="replace") as f:
                    log("--- %s\n%s" % (path, f.read()[-characters:]))

    def close(self):
        # A second signal during the clean-up must not cut it short.
        handlers = {number: signal.signal(number, signal.SIG_IGN)
                    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)}
        try:
            # The JACK server goes first, while its clients are alive to hear
            # that it is going: a server whose client was killed under it does
            # not give back its entry in JACK's machine-wide table of servers.
            self.stop_jack()
            while self.processes:
                process, timeout = self.processes.pop()
                self.stop(process, timeout)
            while self._cleanups:
                try:
                    self._cleanups.pop()()
                except Exception as e:
                    log("note: a clean-up step failed: %s" % e)
            xdisplay.stop_xvfb(self.display)
            self.display = None
            self.unmount_all()
            shutil.rmtree(self.root, ignore_errors=True)
        finally:
            for number, handler in handlers.items():
                signal.signal(number, handler)
