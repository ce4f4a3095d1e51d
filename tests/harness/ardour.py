"""Ardour as Debian ships it, driven for a case: headless Ardour (ardour7-lua
running ardour_session.lua) with a plugin on a mono track and a plain mono
track beside it, on the case's JACK server; and Ardour's VST3 scanner, which
indexes a bundle as Ardour itself does before it loads a VST3."""

import os
import urllib.parse

from . import checks, talking
from .checks import Failure, log

LIBRARY = "/usr/lib/ardour7"
LUA = "ardour7-lua"
VST3_SCANNER = os.path.join(LIBRARY, "ardour-vst3-scanner")
SESSION_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "ardour_session.lua")
# The ports of the two tracks, as the session script reports them.
TRACK_PORTS = ("track_in", "track_out", "plain_in", "plain_out")
# How long Ardour may take to answer. It answers within a few milliseconds;
# this only bounds an Ardour that stopped answering.
ANSWER_SECONDS = 60


def scan_vst3(session, bundle, verbose=False, timeout=120):
    """Runs Ardour's VST3 scanner over a bundle, which writes its index into
    the session's HOME; returns what the scanner printed."""
    session.extra_env["LD_LIBRARY_PATH"] = LIBRARY
    try:
        return session.run(VST3_SCANNER, "-f", *(["-v"] if verbose else []), bundle, timeout=timeout)
    finally:
        del session.extra_env["LD_LIBRARY_PATH"]


def vst3_index_files(session):
    """The scanner's index files (.v3i) under the session's HOME."""
    return [os.path.join(folder, name) for folder, _, names in os.walk(session.home) for name in names
            if name.endswith(".v3i")]


def facts(line):
    """The key=value fields of a line from the session script; spaces in values come as %20."""
    found = {key: urllib.parse.unquote(value) for key, value in (f.split("=", 1) for f in line.split()[2:])}
    log("Ardour reports: %s" % found)
    return found


def jack_halted(ardour):
    signs = ("JACK HALTED", "JACK: Could not", "Failed to register port")
    return any(sign in text for text in ardour.lines for sign in signs)


def died_before_the_plugin(ardour):
    """Ardour was ended by a signal before the session script came to load the plugin."""
    return (ardour.poll() is not None and ardour.returncode < 0
            and not any(text.startswith(("orvanta: loading", "orvanta: error")) for text in ardour.lines))


def jack_port(session, ardour, short_name):
    """The full JACK name of one of Ardour's ports, which Ardour names without
    its client. Ardour registers its ports a moment after it reports them."""
    def found():
        if jack_halted(ardour):
            raise Failure("Ardour's JACK backend halted")
        names = session.jack_ports()
        matches = [name for name in names if name == short_name or name.endswith(":" + short_name)]
        if len(matches) > 1:
            raise Failure("more than one JACK port is named %s (%s)" % (short_name, matches))
        return matches[0] if matches else None

    return checks.wait_until("the JACK port %s" % short_name, found, 60, 0.1, log_time=True)


class ArdourSession:
    """ardour7-lua with the session script, the plugin on its track: what the
    script reported once it was ready, and the full JACK names of the two
    tracks' ports (TRACK_PORTS)."""

    def __init__(self, session, process, facts, ports):
        self.session = session
        self.process = process
        self.facts = facts
        self.ports = ports

    @classmethod
    def start(cls, session, plugin_type, plugin_id, attempts=5):
        """Starts ardour7-lua on the session's JACK server (which it starts)
        with the plugin of the type ("LV2", "VST3") and id (the LV2 URI, or
        the VST3 plugin's name as the scanner's index has it).

        While Ardour makes the session, two of its threads talk to the JACK
        server at once: the main one sets the session's timebase while Ardour's
        connecting thread names the virtual keyboard's port. libjack sends both
        requests down the client's one socket without a lock, so now and then
        they interleave; the server reads garbage ("Unknown request", "CheckSize
        error" in its log) and drops Ardour, whose JACK backend halts or fails to
        register a port and crashes. Now and then, too, Ardour registers its
        transport ports ("LTC in") from within a JACK callback, which libjack
        refuses ("Cannot callback the server in notification thread"), and it
        crashes later. Once in a long while Ardour also aborts on its own before
        the script has come to the plugin. That is Ardour's and libjack's doing,
        not the plugin's, and it strikes one start in eight or so: such a start
        is tried again on a fresh server, and each attempt keeps its own logs."""
        session.extra_env.update({"ORVANTA_PLUGIN_TYPE": plugin_type, "ORVANTA_PLUGIN_ID": plugin_id})
        for attempt in range(1, attempts + 1):
            suffix = "" if attempt == 1 else "-%d" % attempt
            session.start_jack(what="jackd" + suffix)
            session.extra_env["ORVANTA_SESSION_FOLDER"] = session.path("session-%d" % attempt)
            ardour = talking.start(session, "ardour" + suffix, [LUA, SESSION_SCRIPT], stop_timeout=20)
            try:
                line = talking.wait_for_line("Ardour's session with the plugin on its track", ardour,
                                             "orvanta: ready", 120, "orvanta: error")
                reported = facts(line)
                ports = {key: jack_port(session, ardour, reported[key]) for key in TRACK_PORTS}
                return cls(session, ardour, reported, ports)
            except Failure as e:
                if not (jack_halted(ardour) or died_before_the_plugin(ardour)) or attempt == attempts:
                    raise
                log("note: Ardour failed while it started (attempt %d of %d): %s" % (attempt, attempts, e))
                session.stop_jack()
                session.stop(ardour, 20)

    def freewheeling(self):
        """Whether Ardour has seen the JACK server's freewheel mode."""
        answer = talking.ask("Ardour's answer", self.process, "freewheeling?", "orvanta: freewheeling=",
                             ANSWER_SECONDS, "orvanta: error", log_time=True)
        return answer.endswith("=true")

    def quit(self):
        """Tells the script the run is over; returns what it reports of the run
        (whether and how long it timed the plugin's process)."""
        return facts(talking.ask("Ardour's report after the run", self.process, "quit", "orvanta: ran", 30,
                                 "orvanta: error", log_time=True))

    def is_running(self):
        return self.process.poll() is None

    def dump_stacks(self):
        """Logs where each of Ardour's threads waits, which tells a host that
        hung from one that gave back something else."""
        self.session.dump_stacks(self.process)
