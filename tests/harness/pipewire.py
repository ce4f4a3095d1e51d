"""A private PipeWire for one case, such as a Linux desktop runs: a D-Bus
session bus of its own, its own runtime folder, the pipewire daemon and
WirePlumber, its session manager (or none: a graph that is never scheduled),
with null audio nodes in place of a sound card. The case plays into the
virtual source and records what reaches the sink; JACK programs reach the
same graph through PipeWire's libjack, as under pw-jack."""

import glob
import os
import re
import subprocess

from . import packages
from .checks import Failure, log, wait_until
from .wav import read_wav

SINK = "orvanta-sink"
SOURCE = "orvanta-source"
# The ports a case plays into and records from.
SOURCE_INPUT = SOURCE + ":input_MONO"
SINK_MONITOR = SINK + ":monitor_MONO"
# The graph's rate and the period its JACK programs ask for, as pw-jack -p does.
CLOCK = (48000, 256)
# What pw-jack puts first on the library path, with ld.so's own $LIB.
JACK_LIBRARY_PATH = "/usr/${LIB}/pipewire-0.3/jack"
# The programs a case needs, and the Debian packages they come from.
TOOLS = {"dbus-daemon": "dbus-daemon", "pipewire": "pipewire-bin", "wireplumber": "wireplumber",
         "pw-cli": "pipewire-bin", "pw-link": "pipewire-bin", "pw-profiler": "pipewire-bin",
         "wpctl": "wireplumber", "jack_rec": "jackd2"}
# The JACK library that pw-jack puts first, from pipewire-jack.
JACK_LIBRARY = "/usr/lib/*/pipewire-0.3/jack/libjack.so.0"
# pw-profiler's line for each cycle: the driver's 4 columns (microseconds
# since the cycle before, the graph's time to finish this one, the driver's
# delay, the cycle's length), then 8 for each follower node, its status the
# 7th of them.
PROFILE_DRIVER_COLUMNS, PROFILE_TOOK_COLUMN, PROFILE_CYCLE_COLUMN = 4, 1, 3
PROFILE_NODE_COLUMNS, PROFILE_STATUS_COLUMN = 8, 6
# A node's status once it has finished its part of the cycle.
NODE_FINISHED = 3


def _null_node(name, media_class):
    # object.linger keeps the node after pw-cli, which made it, has gone.
    return ("{ factory.name=support.null-audio-sink node.name=%s node.description=%s media.class=%s "
            "object.linger=true audio.position=[ MONO ] }" % (name, name, media_class))


class PipeWire:
    """One run of the servers; stop() ends them by their PIDs, and the session
    ends whatever is left when it closes. A new start gets a new runtime folder,
    so nothing of an earlier run is found."""

    def __init__(self, session, with_session_manager=True):
        packages.expect_programs(TOOLS)
        if not glob.glob(JACK_LIBRARY):
            raise Failure(packages.why_missing("no PipeWire's libjack (%s)" % JACK_LIBRARY, "pipewire-jack"))
        self.session = session
        self.with_session_manager = with_session_manager
        session.pipewire_runs += 1
        self.runtime_dir = session.path("pipewire-%d" % session.pipewire_runs)
        os.makedirs(self.runtime_dir, mode=0o700)
        self.bus_address = "unix:path=%s" % os.path.join(self.runtime_dir, "bus")
        self.processes = []
        what = "with WirePlumber" if with_session_manager else "without a session manager"
        log("starting a private PipeWire %s in %s" % (what, self.runtime_dir))

        self._start("dbus", ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + self.bus_address])
        wait_until("the D-Bus session bus", lambda: os.path.exists(os.path.join(self.runtime_dir, "bus")), 10, 0.02)
        self._start("pipewire", ["pipewire"])
        wait_until("the PipeWire daemon", lambda: self._answers("pw-cli", "info", "0"), 10, 0.05, log_time=True)
        if with_session_manager:
            self._start("wireplumber", ["wireplumber"])

        for name, media_class in ((SINK, "Audio/Sink"), (SOURCE, "Audio/Source/Virtual")):
            self.run("pw-cli", "create-node", "adapter", _null_node(name, media_class))
        wait_until("the null nodes", lambda: {SINK, SOURCE} <= set(self.nodes()), 10, 0.05)
        if with_session_manager:
            # The session manager configures the nodes' ports; without one
            # the nodes have none.
            wait_until("the null nodes' ports", lambda: {SOURCE_INPUT, SINK_MONITOR} <= set(self.ports()), 10, 0.05)
            # WirePlumber picks the default nodes once its policy runs; a
            # stream that appears before that is linked to nothing.
            wait_until("WirePlumber's default sink and source",
                       lambda: (self._answers("wpctl", "inspect", "@DEFAULT_AUDIO_SINK@")
                                and self._answers("wpctl", "inspect", "@DEFAULT_AUDIO_SOURCE@")), 20, 0.1,
                       log_time=True)

    def env(self, env):
        """The environment of PipeWire's clients: the runtime folder their
        library looks in (JACK's clients go without XDG_RUNTIME_DIR) and the bus."""
        env = dict(env)
        env["PIPEWIRE_RUNTIME_DIR"] = self.runtime_dir
        env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        return env

    def _server_env(self):
        return {"XDG_RUNTIME_DIR": self.runtime_dir, "PIPEWIRE_RUNTIME_DIR": self.runtime_dir,
                "DBUS_SESSION_BUS_ADDRESS": self.bus_address}

    def _start(self, what, argv):
        process = self.session.start(what, argv, env_update=self._server_env())
        self.processes.append(process)
        return process

    def _answers(self, *argv):
        for process in self.processes:
            if process.poll() is not None:
                raise Failure("%s exited with status %d" % (process.what, process.returncode))
        return subprocess.run(argv, env=self.session.env(self._server_env()), stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10).returncode == 0

    def run(self, *argv, timeout=30):
        return self.session.run(*argv, timeout=timeout, env_update=self._server_env())

    def nodes(self):
        """The node names of the graph."""
        return [line.split("=", 1)[1].strip().strip('"') for line in self.run("pw-cli", "ls", "Node").splitlines()
                if line.strip().startswith("node.name")]

    def ports(self):
        """The names of the graph's ports, as pw-link lists them."""
        return [line.strip() for line in self.run("pw-link", "--output", "--input").splitlines() if line.strip()]

    def links(self):
        """The graph's links as (output port, input port) pairs."""
        pairs = []
        for line in self.run("pw-link", "--links", "--output").splitlines():
            if not line.startswith(" "):
                source = line.strip()
            elif "|->" in line:
                pairs.append((source, line.split("|->", 1)[1].strip()))
        return pairs

    def start_profiler(self, label):
        """Starts pw-profiler on the graph (Profiler), once it follows a driver."""
        return Profiler(self, label)

    def stop(self):
        """Ends WirePlumber, the daemon and the bus, in that order."""
        while self.processes:
            self.session.stop(self.processes.pop())
        if self.session.pipewire is self:
            self.session.pipewire = None


class Profiler:
    """pw-profiler on the graph: from its start to its stop, the graph's own
    account of each cycle of the driver it follows, as PipeWire's profiler
    measured it (this PipeWire's pw-dump carries no xrun counts, and its
    pw-top has no batch mode). A cycle was late where the graph took longer
    than the cycle to finish it, or the driver woke a cycle late, which
    pw-profiler marks by writing both as 1.4 cycles; or where a node had not
    finished its part of it. Its profile stays beside the case's logs."""

    def __init__(self, graph, label):
        self.session = graph.session
        # A table rather than a log, which a failure would print.
        self.path = os.path.join(self.session.output_dir, "%s-%s-profile.tsv" % (self.session.name, label))
        # It writes plotting scripts into its working folder when it ends.
        folder = self.session.path("profiler-%s" % label)
        os.makedirs(folder)
        self.what = "%s-profiler" % label
        self.process = self.session.start(self.what, ["pw-profiler", "-o", self.path],
                                          env_update=graph._server_env(), cwd=folder)
        # Its first lines are written once it gets the driver's profiles.
        wait_until("pw-profiler to follow a driver",
                   lambda: os.path.exists(self.path) and os.path.getsize(self.path) > 0, 10, 0.01)

    def stop(self):
        """Stops the profiler and returns what it saw: (cycles, late cycles,
        {node: cycles it had not finished}) for the nodes the driver drove."""
        self.session.stop(self.process)
        # pw-profiler names each follower node as it first sees it; their
        # columns come in that order.
        with open(self.session.log_path(self.what), errors="replace") as f:
            nodes = re.findall(r'^logging follower \d+ \("(.*)"\)$', f.read(), re.MULTILINE)
        cycles, late, unfinished = 0, 0, {node: 0 for node in nodes}
        with open(self.path) as f:
            for line in f:
                columns = line.rstrip("\n").split("\t")
                if len(columns) < PROFILE_DRIVER_COLUMNS or not columns[PROFILE_CYCLE_COLUMN].strip():
                    continue
                cycles += 1
                took, period = int(columns[PROFILE_TOOK_COLUMN]), int(columns[PROFILE_CYCLE_COLUMN])
                slow = [node for index, node in enumerate(nodes)
                        if self._status(columns, index) not in (None, NODE_FINISHED)]
                for node in slow:
                    unfinished[node] += 1
                late += took > period or bool(slow)
        return cycles, late, unfinished

    @staticmethod
    def _status(columns, index):
        """A follower node's status in one cycle, or None where it took no part."""
        column = PROFILE_DRIVER_COLUMNS + index * PROFILE_NODE_COLUMNS + PROFILE_STATUS_COLUMN
        value = columns[column].strip() if column < len(columns) else ""
        return int(value) if value else None


def record(session, port, seconds, label):
    """Records a port of the case's graph for some seconds with jack_rec, a
    JACK program (so the session's JACK programs must be on PipeWire), and
    returns (rate, samples) of its one channel. The file stays beside the logs."""
    if not session.jack_on_pipewire:
        raise Failure("recording %s needs the session's JACK programs on PipeWire" % port)
    path = os.path.join(session.output_dir, "%s-%s.wav" % (session.name, label))
    if os.path.exists(path):
        os.remove(path)
    session.run("jack_rec", "-f", path, "-d", str(seconds), "-b", "32", port, timeout=seconds + 20)
    rate, channels = read_wav(path)
    log("recorded %d frames at %d Hz from %s" % (len(channels[0]), rate, port))
    return rate, channels[0]
