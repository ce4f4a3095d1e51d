#!/usr/bin/env python3
"""Orvanta's plugins in hosts that are not ours, as Debian ships them.

Each case runs one host on a JACK dummy server of its own, with a HOME of its
own, and with the host's plugin search pointed at the bundle under test alone:

    jalv          jalv runs the LV2; a tone through it comes out unchanged.
    ardour-lv2    headless Ardour puts the LV2 on a mono track; the same.
    ardour-vst3   headless Ardour puts the VST3 on a mono track; the same.
    vst3-scanner  Ardour's VST3 scanner loads and indexes the bundle.

The tone and the host's output are recorded side by side by our recorder
(orvanta-recorder), so both channels of the recording come from the same JACK
cycle and must agree sample for sample.

    plugin_hosts.py --lv2 BUNDLE --lv2-uri URI --vst3 BUNDLE --tone-client PATH
                    --recorder PATH --output DIR CASE
    plugin_hosts.py --list [--formats LV2 VST3]

Exit status: 0 passed, 1 failed.
"""

import hashlib
import os
import shutil
import signal
import struct
import subprocess
import sys
import threading
import time
import urllib.parse
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

from harness import cases, checks, jack, processes  # noqa: E402
from harness.app import ToneClient  # noqa: E402
from harness.checks import Failure, expect, log  # noqa: E402
from harness.session import Session  # noqa: E402
from harness.wav import read_wav  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ARDOUR_LIBRARY = "/usr/lib/ardour7"
ARDOUR_LUA = "ardour7-lua"
VST3_SCANNER = os.path.join(ARDOUR_LIBRARY, "ardour-vst3-scanner")

# The identity hosts keep in their sessions and indexes; it never changes.
# JUCE makes a VST3 class id from a fixed prefix and the manufacturer and
# plugin codes ("Orvn", "Orvt").
PLUGIN_NAME = "Orvanta"
VST3_CATEGORY = "Fx|Analyzer"
VST3_UID = "ABCDEF019182FAEB" + b"Orvn".hex().upper() + b"Orvt".hex().upper()
COMPANY_WEBSITE = "https://orvanta.org"
COMPANY_EMAIL = "hello@orvanta.org"

# How many seconds of audio each recording holds, from the tone's onset on.
# The server freewheels meanwhile, so this is audio time, not the time the
# test takes.
RECORD_SECONDS = 8
# Ardour's own delay has settled by then; its tracks are compared over these
# last seconds of the recording.
SETTLED_SECONDS = 3
TONE_HZ, TONE_AMPLITUDE = 441.3, 0.9
# How long a host may take to answer the test. Hosts answer within a few
# milliseconds; this only bounds one that stopped answering.
ANSWER_SECONDS = 60


def wait_until(what, condition, timeout, interval=0.05):
    """The harness's wait, with how long it took logged: the hosts' start-up
    and the freewheeling runs are worth watching, never a reason to fail."""
    return checks.wait_until(what, condition, timeout, interval, log_time=True)


#==============================================================================
class HostSession(Session):
    """A session for a host: a HOME of its own with the XDG folders in it, a
    JACK dummy server under a fixed name, and every process in a group of its
    own, so that a host that spawns helpers (Ardour runs its plugin scanner
    as a child) is ended with them."""

    SAMPLE_RATE = 48000
    PERIOD = 256

    def __init__(self, name, output_dir, screen=None):
        super().__init__(name, output_dir)
        # JACK keeps a machine-wide table of eight servers, and a server that
        # is killed outright leaves its entry behind; only a server of the
        # same name takes such an entry back. So the name is fixed for a case
        # and a build folder (the folder its output goes to), and the next
        # run of the case reclaims what a killed run left.
        folder_hash = hashlib.sha1(os.path.abspath(output_dir).encode()).hexdigest()[:8]
        self.jack_name = "orvanta-%s-%s" % (name, folder_hash)
        self.processes = []

    def env(self):
        env = super().env()
        env.update({"XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
                    "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
                    "XDG_DATA_HOME": os.path.join(self.home, ".local", "share")})
        for key in ("WAYLAND_DISPLAY", "LV2_PATH", "VST3_PATH"):
            if key not in self.extra_env:
                env.pop(key, None)
        # The hosts run without a display. Without DISPLAY, JUCE inside the
        # plugin would still try ":0.0", which may be another test's Xvfb
        # that is about to go away; a name that cannot exist keeps them apart.
        env["DISPLAY"] = ":none"
        return env

    def close(self):
        # A second signal during the clean-up must not cut it short.
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            signal.signal(number, signal.SIG_IGN)
        # The JACK server goes first, while its clients are alive to hear that
        # it is going: a server whose client was killed under it does not
        # give back its entry in JACK's machine-wide table of servers.
        self.stop_jack()
        while self.processes:
            process, timeout = self.processes.pop()
            self.stop(process, timeout)
        super().close()

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def log_path(self, what):
        path = os.path.join(self.output_dir, "%s-%s.log" % (self.name, what))
        if path not in self.logs:
            self.logs.append(path)
        return path

    def start(self, what, argv, stdin=subprocess.DEVNULL, stdout=None, stderr=None, stop_timeout=5.0):
        """Starts a process in its own group; what it prints goes to its log
        unless stdout or stderr is given. It is ended when the session closes."""
        log("starting %s: %s" % (what, " ".join(argv)))
        if stdout is None or stderr is None:
            log_file = open(self.log_path(what), "wb")
            stdout = log_file if stdout is None else stdout
            stderr = (subprocess.STDOUT if stdout is log_file else log_file) if stderr is None else stderr
        process = processes.start(argv, env=self.env(), stdin=stdin, stdout=stdout, stderr=stderr, own_group=True)
        process.what = what
        self.processes.append((process, stop_timeout))
        return process

    def start_talking(self, what, argv, stop_timeout=5.0):
        """Starts a process whose output is read line by line while it runs:
        every line goes to its log and is kept for wait_for_line."""
        process = self.start(what, argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             stop_timeout=stop_timeout)
        process.lines = []
        log_file = open(self.log_path(what), "wb")

        def read():
            for raw in process.stdout:
                log_file.write(raw)
                log_file.flush()
                process.lines.append(raw.decode(errors="replace").rstrip("\n"))
            log_file.close()

        process.reader = threading.Thread(target=read, daemon=True)
        process.reader.start()
        return process

    def wait_for_line(self, what, process, prefix, timeout, error_prefix=None, since=0, log_time=True):
        """The first line of a talking process that starts with prefix, from
        its line since on; fails if the process exits, prints a line starting
        with error_prefix, or does not print the line in time."""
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

    def ask(self, what, process, command, prefix, timeout, error_prefix=None, log_time=False):
        """Writes one line to a talking process and returns its answer: the
        first line after it that starts with prefix."""
        asked = len(process.lines)
        process.stdin.write(command.encode() + b"\n")
        process.stdin.flush()
        return self.wait_for_line(what, process, prefix, timeout, error_prefix, asked, log_time)

    def dump_stacks(self, process):
        """Logs where every thread of a process that stopped answering waits."""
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

    def stop(self, process, timeout=5.0):
        """Ends a process and what is left of its group."""
        if process.poll() is not None:
            log("note: %s (pid %d) had already ended with status %d" % (getattr(process, "what", "?"), process.pid,
                                                                       process.returncode))
        processes.stop(process, timeout)
        # Helpers left behind in its group (a scanner the host started) go too.
        if process.own_group:
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                pass
        self.processes = [(p, t) for p, t in self.processes if p is not process]

    def run(self, *argv, timeout=30, check=True):
        """Runs a command to its end in a group of its own and returns what it
        printed, its standard error included."""
        try:
            result = subprocess.run(list(argv), env=self.env(), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                    stderr=subprocess.STDOUT, timeout=timeout, start_new_session=True)
        except subprocess.TimeoutExpired:
            raise Failure("%s did not finish within %d s" % (" ".join(argv), timeout))
        output = result.stdout.decode(errors="replace")
        if check and result.returncode != 0:
            raise Failure("%s failed with status %d:\n%s" % (" ".join(argv), result.returncode, output.strip()))
        return output

    def show_logs(self, suffixes=(".log",), characters=4000):
        super().show_logs(suffixes, characters)

    # JACK ----------------------------------------------------------------------
    def start_jack(self, attempts=3, what="jackd"):
        """Starts the JACK dummy server and waits until it answers. A server
        that gives up while starting is tried again: several tests start and
        stop servers side by side, and JACK shares one registry among them."""
        for attempt in range(1, attempts + 1):
            log("starting jackd as %s" % self.jack_name)
            started = time.monotonic()
            try:
                self.jack = jack.start_jack(self.jack_name, self.env(), open(self.log_path(what), "wb"),
                                            self.SAMPLE_RATE, self.PERIOD)
                log("measured: the JACK server after %.2f s" % (time.monotonic() - started))
                return self.jack
            except jack.JackExited as e:
                log("note: %s while starting (attempt %d of %d)" % (e, attempt, attempts))
        raise Failure("jackd did not start")

    def stop_jack(self):
        if self.jack is not None:
            processes.stop(self.jack.process, 15)
            self.jack = None

    def audio_ports(self, client):
        """The audio ports of a JACK client as (inputs, outputs), in the server's order."""
        # jack_lsp prints each port name followed by indented lines for its
        # properties and its type.
        ports = []
        for line in self.run("jack_lsp", "-p", "-t", timeout=10).splitlines():
            if not line.startswith((" ", "\t")):
                ports.append({"name": line.strip(), "props": "", "type": ""})
            elif ports:
                text = line.strip()
                if text.startswith("properties:"):
                    ports[-1]["props"] = text
                else:
                    ports[-1]["type"] = text
        inputs, outputs = [], []
        for port in ports:
            if port["name"].startswith(client + ":") and "audio" in port["type"]:
                (inputs if "input" in port["props"] else outputs).append(port["name"])
        return inputs, outputs

    def connections(self, port):
        listing = self.run("jack_lsp", "-c", port, timeout=10)
        return [line.strip() for line in listing.splitlines()[1:] if line.startswith((" ", "\t"))]

    def connect(self, source, destination):
        self.run("jack_connect", source, destination, timeout=10)


class HostTone(ToneClient):
    """The tone client, playing into one port and perhaps more."""

    def __init__(self, box, binary, target_port):
        super().__init__(box, binary, target_port)
        self.box = box
        box.processes.append((self.process, 5.0))
        self.port = self.PORT
        self.listeners = 1

    def also_to(self, port):
        """Feeds the tone to one more port."""
        self.box.connect(self.port, port)
        self.listeners += 1

    def play(self, frequency, amplitude):
        self.set(frequency, amplitude)


#==============================================================================
# Plugin search paths that hold nothing but the bundle under test.

def lv2_path_with(box, bundle):
    folder = box.path("lv2")
    os.makedirs(folder)
    os.symlink(os.path.abspath(bundle), os.path.join(folder, os.path.basename(bundle)))
    box.extra_env["LV2_PATH"] = folder
    return folder


def vst3_home_with(box, bundle):
    """Puts the VST3 bundle in the private HOME's ~/.vst3, the per-user place
    every Linux host searches; the system places hold no VST3 here."""
    folder = os.path.join(box.home, ".vst3")
    os.makedirs(folder)
    target = os.path.join(folder, os.path.basename(bundle))
    shutil.copytree(bundle, target, symlinks=True)
    for system_folder in ("/usr/lib/vst3", "/usr/local/lib/vst3"):
        if os.path.isdir(system_folder) and os.listdir(system_folder):
            log("note: %s holds VST3 bundles a host may also list" % system_folder)
    return target


#==============================================================================
class Recorder:
    """Our recorder on some ports, the tone's first: it keeps the frames from
    the tone's onset on in memory and stays in the graph until it is told to
    write them and go. So no client leaves the server while it freewheels, a
    change that can leave a host waiting for the client that went; and the
    recording cannot end before the host has followed the server back into
    real time."""

    def __init__(self, box, binary, frames, ports):
        self.box = box
        self.process = box.start_talking("recorder", [binary, str(frames)] + ports, stop_timeout=10)
        box.wait_for_line("the recorder connected", self.process, "ready", 20)

    def recorded(self):
        """How many frames it holds so far."""
        return int(self.box.ask("the recorder's count", self.process, "frames?", "frames ", 10).split()[1])

    def write(self, path):
        answer = self.box.ask("the recorder's file", self.process, "write " + path, ("ok", "?"), 30)
        expect(answer == "ok", "the recorder wrote %s" % os.path.basename(path))

    def finish(self):
        """Ends it as it should end: its input closed, its status 0."""
        self.process.stdin.close()
        wait_until("the recorder to exit", lambda: self.process.poll() is not None, 10)
        expect(self.process.returncode == 0, "the recorder exited cleanly (%d)" % self.process.returncode)


def record_through(box, tone, output_ports, recorder_binary, host_freewheels=None):
    """Records the tone and some output ports together while the tone plays;
    returns the tone and each port's recording, as floats.

    On a loaded machine a host can miss a cycle's deadline, and JACK then
    runs the cycle with that host's buffers left over from the one before.
    So the tone starts only once the server freewheels: every cycle then
    waits for all its clients, and what is recorded is what the host made.
    host_freewheels(), if given, asks the host whether it has seen the
    server's freewheel mode: the tone starts once it has, and the recorder
    goes once it is back in real time."""
    # Kept beside the logs, so that a failure can be listened to.
    recording = os.path.join(box.output_dir, "%s-through.wav" % box.name)
    if os.path.exists(recording):
        os.remove(recording)
    frames = RECORD_SECONDS * box.SAMPLE_RATE
    recorder = Recorder(box, recorder_binary, frames, [tone.port] + output_ports)

    def recorder_connected():
        return (all(box.connections(port) for port in output_ports)
                and len(box.connections(tone.port)) >= tone.listeners + 1)

    wait_until("the recorder connected to every port", recorder_connected, 10)
    tone.freewheel(True)
    try:
        if host_freewheels is not None:
            wait_until("the host to follow the freewheel mode", lambda: host_freewheels() is True, 20, 0.02)
        tone.play(TONE_HZ, TONE_AMPLITUDE)
        wait_until("the recording", lambda: recorder.recorded() >= frames, 120, 0.01)
    finally:
        tone.freewheel(False)
    if host_freewheels is not None:
        wait_until("the host back in real time", lambda: host_freewheels() is False, 20, 0.02)
    recorder.write(recording)
    recorder.finish()
    tone.play(0, 0)

    rate, channels = read_wav(recording)
    expect(rate == box.SAMPLE_RATE and len(channels) == 1 + len(output_ports) and len(channels[0]) == frames,
           "the recording holds %d frames of %d channels at %d Hz" % (len(channels[0]), len(channels), rate))
    played = channels[0]
    # It starts with the JACK cycle in which the tone starts, and the tone's
    # first sample is zero: all but that cycle's first frames hold the tone.
    sounding = sum(1 for v in played if v != 0)
    expect(sounding >= frames - box.PERIOD, "the tone sounds throughout the recording (%d of %d frames)"
           % (sounding, frames))
    # The tone comes at nearly full scale; a host that mixed, scaled or
    # muted it would leave far smaller peaks.
    peak = max(abs(v) for v in played)
    expect(peak > 0.8 * TONE_AMPLITUDE, "the tone peaks at %.3f of full scale" % peak)
    return channels


def bit_patterns(samples):
    """The 32 bits of each float sample, so that -0.0 and 0.0 differ too."""
    return struct.unpack("<%dI" % len(samples), struct.pack("<%df" % len(samples), *samples))


def expect_same(what, expected, actual):
    """Both recordings hold the same samples, bit for bit, frame for frame."""
    mismatches = [i for i, (a, b) in enumerate(zip(bit_patterns(expected), bit_patterns(actual))) if a != b]
    if mismatches:
        first = mismatches[0]
        shift = delay_between(expected, actual)
        raise Failure("%s: %d of %d frames differ; the first at frame %d: %r, expected %r%s"
                      % (what, len(mismatches), len(expected), first, actual[first], expected[first],
                         "; it is %d frames late" % shift if shift else ""))
    log("ok: %s, all %d frames" % (what, len(expected)))


def delay_between(played, returned, start=None, longest=8192, span=4096):
    """The delay in frames after which returned repeats played from frame start
    on (where the tone starts, unless given), if there is one: it tells a
    latency fault from a changed signal."""
    if start is None:
        start = next((i for i, v in enumerate(played) if v != 0), None)
    if start is None or start + longest + span > len(returned):
        return None
    for shift in range(longest):
        if returned[start + shift:start + shift + span] == played[start:start + span]:
            return shift
    return None


#==============================================================================
# jalv

def case_jalv(args, box):
    lv2_path_with(box, args.lv2)
    box.start_jack()
    client = "orvanta-jalv"
    # jalv's console keeps running while its standard input stays open.
    jalv = box.start_talking("jalv", ["jalv", "-n", client, "-x", args.lv2_uri], stop_timeout=10)

    def ports():
        if jalv.poll() is not None:
            raise Failure("jalv exited with status %d" % jalv.returncode)
        inputs, outputs = box.audio_ports(client)
        return (inputs, outputs) if inputs and outputs else None

    inputs, outputs = wait_until("jalv's audio ports", ports, 30, 0.1)
    expect(len(inputs) == 1 and len(outputs) == 1,
           "jalv shows the mono layout: one audio input and one audio output (%s, %s)" % (inputs, outputs))

    tone = HostTone(box, args.tone_client, inputs[0])
    expect(box.connections(inputs[0]) == [tone.port], "only the tone feeds jalv's input")
    played, returned = record_through(box, tone, outputs, args.recorder)
    expect_same("jalv's output is the tone", played, returned)
    expect(jalv.poll() is None, "jalv is still running")


#==============================================================================
# Headless Ardour

def ardour_session(args, box, plugin_type, plugin_id, attempts=5):
    """Starts ardour7-lua on a JACK server with the session script and returns
    the process, what it reports once the plugin is on its track, and the
    full JACK names of the two tracks' ports.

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
    box.extra_env.update({"ORVANTA_PLUGIN_TYPE": plugin_type, "ORVANTA_PLUGIN_ID": plugin_id})
    for attempt in range(1, attempts + 1):
        suffix = "" if attempt == 1 else "-%d" % attempt
        box.start_jack(what="jackd" + suffix)
        box.extra_env["ORVANTA_SESSION_FOLDER"] = box.path("session-%d" % attempt)
        ardour = box.start_talking("ardour" + suffix, [ARDOUR_LUA, os.path.join(HERE, "..", "..", "harness", "ardour_session.lua")],
                                   stop_timeout=20)
        try:
            line = box.wait_for_line("Ardour's session with Orvanta on its track", ardour, "orvanta: ready", 120,
                                     "orvanta: error")
            facts = ardour_facts(line)
            ports = {key: jack_port(box, ardour, facts[key]) for key in ("track_in", "track_out", "plain_in",
                                                                          "plain_out")}
            return ardour, facts, ports
        except Failure as e:
            if not (jack_halted(ardour) or died_before_the_plugin(ardour)) or attempt == attempts:
                raise
            log("note: Ardour failed while it started (attempt %d of %d): %s" % (attempt, attempts, e))
            box.stop_jack()
            box.stop(ardour, 20)


def ardour_facts(line):
    """The key=value fields of a line from the session script; spaces in values come as %20."""
    facts = {key: urllib.parse.unquote(value) for key, value in (f.split("=", 1) for f in line.split()[2:])}
    log("Ardour reports: %s" % facts)
    return facts


def died_before_the_plugin(ardour):
    """Ardour was ended by a signal before the session script came to load the plugin."""
    return (ardour.poll() is not None and ardour.returncode < 0
            and not any(text.startswith(("orvanta: loading", "orvanta: error")) for text in ardour.lines))


def jack_halted(ardour):
    signs = ("JACK HALTED", "JACK: Could not", "Failed to register port")
    return any(sign in text for text in ardour.lines for sign in signs)


def jack_port(box, ardour, short_name):
    """The full JACK name of one of Ardour's ports, which Ardour names without
    its client. Ardour registers its ports a moment after it reports them."""
    def found():
        if jack_halted(ardour):
            raise Failure("Ardour's JACK backend halted")
        names = box.run("jack_lsp", timeout=10).splitlines()
        matches = [name for name in names if name == short_name or name.endswith(":" + short_name)]
        if len(matches) > 1:
            raise Failure("more than one JACK port is named %s (%s)" % (short_name, matches))
        return matches[0] if matches else None

    return wait_until("the JACK port %s" % short_name, found, 60, 0.1)


def case_ardour(args, box, plugin_type):
    if plugin_type == "LV2":
        lv2_path_with(box, args.lv2)
        plugin_id = args.lv2_uri
    else:
        vst3_home_with(box, args.vst3)
        # Ardour reads VST3 plugins from its scanner's index; here the scanner
        # indexes the bundle before the session starts.
        box.extra_env["LD_LIBRARY_PATH"] = ARDOUR_LIBRARY
        box.run(VST3_SCANNER, "-f", os.path.join(box.home, ".vst3", os.path.basename(args.vst3)), timeout=120)
        del box.extra_env["LD_LIBRARY_PATH"]
        plugin_id = PLUGIN_NAME

    ardour, facts, ports = ardour_session(args, box, plugin_type, plugin_id)
    expect(facts.get("listed") == "1", "Ardour lists one %s plugin, the bundle under test (%s)"
           % (plugin_type, facts.get("listed")))
    expect(facts.get("name") == PLUGIN_NAME, "the track's first plugin is %s (%s)" % (PLUGIN_NAME, facts.get("name")))
    expect(facts.get("type") == plugin_type, "Ardour loaded it as %s (%s)" % (plugin_type, facts.get("type")))
    expect(facts.get("active") == "true", "the plugin is active")
    expect(facts.get("inputs") == "1" and facts.get("outputs") == "1",
           "the plugin runs with one audio input and one output (%s in, %s out)"
           % (facts.get("inputs"), facts.get("outputs")))

    expect(facts.get("latency") == "0", "the plugin reports no latency (%s)" % facts.get("latency"))

    # Ardour connects none of its ports itself here: only the tone will feed the tracks.
    expect(not box.connections(ports["track_in"]) and not box.connections(ports["plain_in"]),
           "the tracks' inputs are not connected yet")
    tone = HostTone(box, args.tone_client, ports["track_in"])
    try:
        ardour_through(args, box, ardour, ports, tone)
    except Failure:
        # Where each of Ardour's threads waits tells a host that hung from
        # one that gave back something else.
        box.dump_stacks(ardour)
        raise


def ardour_through(args, box, ardour, ports, tone):
    """Plays the tone through both of Ardour's tracks and checks what comes out."""
    tone.also_to(ports["plain_in"])
    expect(box.connections(ports["track_in"]) == [tone.port] and box.connections(ports["plain_in"]) == [tone.port],
           "only the tone feeds the two tracks")

    # Ardour changes its own delay when it sees the server freewheel, so the
    # tone starts only once it has.
    def freewheeling():
        answer = box.ask("Ardour's answer", ardour, "freewheeling?", "orvanta: freewheeling=", ANSWER_SECONDS,
                         "orvanta: error", log_time=True)
        return answer.endswith("=true")

    played, through_plugin, plain = record_through(box, tone, [ports["track_out"], ports["plain_out"]],
                                                   args.recorder, freewheeling)

    # Ardour delays a monitored input by some frames of its own: 32 here in
    # real time, 32 or 544 once the server freewheels, and not always the
    # same for the two tracks. It may change that delay a moment after it
    # says it freewheels, so the check is over the recording's last seconds,
    # once the delay has settled: there each track must give the tone back
    # unchanged, frame for frame; the plain one shows that Ardour's path
    # alone does the same, and its delay is logged beside the plugin's.
    settled = len(played) - SETTLED_SECONDS * box.SAMPLE_RATE
    for what, recorded in (("the track through Orvanta", through_plugin), ("the plain track", plain)):
        delay = delay_between(played, recorded, settled)
        expect(delay is not None, "%s gives the tone back, %s frames late" % (what, delay))
        expect_same("%s over its last %d s is the tone %d frames late" % (what, SETTLED_SECONDS, delay),
                    played[settled:len(played) - delay], recorded[settled + delay:])

    facts = ardour_facts(box.ask("Ardour's report after the run", ardour, "quit", "orvanta: ran", 30,
                                 "orvanta: error", log_time=True))
    expect(facts.get("timed") == "true", "Ardour timed the plugin's process while the tone played (on average %s us)"
           % facts.get("average_us"))
    expect(ardour.poll() is None, "Ardour is still running")


#==============================================================================
# Ardour's VST3 scanner

def case_vst3_scanner(args, box):
    bundle = vst3_home_with(box, args.vst3)
    box.extra_env["LD_LIBRARY_PATH"] = ARDOUR_LIBRARY
    output = box.run(VST3_SCANNER, "-f", "-v", bundle, timeout=120)
    log(output.strip())
    complaints = [line for line in output.splitlines() if line.startswith(("[ERROR]", "[WARNING]"))]
    expect(not complaints, "the scanner reports no error or warning (%s)" % complaints)

    index = [os.path.join(folder, name) for folder, _, names in os.walk(box.home) for name in names
             if name.endswith(".v3i")]
    expect(len(index) == 1, "the scanner wrote one index file (%s)" % index)
    root = ElementTree.parse(index[0]).getroot()
    plugins = root.findall(".//VST3Info")
    expect(len(plugins) == 1, "the index lists one plugin (%d)" % len(plugins))
    info = plugins[0].attrib
    log("index: %s" % info)
    expected = {
        "uid": VST3_UID,
        "name": PLUGIN_NAME,
        "vendor": PLUGIN_NAME,
        "category": VST3_CATEGORY,
        "url": COMPANY_WEBSITE,
        "email": COMPANY_EMAIL,
        "n_inputs": "1",
        "n_outputs": "1",
        "n_aux_inputs": "0",
        "n_aux_outputs": "0",
        "n_midi_inputs": "0",
        "n_midi_outputs": "0",
    }
    wrong = {key: (info.get(key), value) for key, value in expected.items() if info.get(key) != value}
    expect(not wrong, "the index holds Orvanta's identity, buses and no MIDI (indexed, expected: %s)" % wrong)


CASES = {
    "jalv": case_jalv,
    "ardour-lv2": lambda args, box: case_ardour(args, box, "LV2"),
    "ardour-vst3": lambda args, box: case_ardour(args, box, "VST3"),
    "vst3-scanner": case_vst3_scanner,
}

# The plugin format each case needs: a build makes the tests of the formats it builds.
CASE_FORMATS = {"jalv": "LV2", "ardour-lv2": "LV2", "ardour-vst3": "VST3", "vst3-scanner": "VST3"}


def add_arguments(parser):
    parser.add_argument("--lv2", help="the Orvanta.lv2 bundle")
    parser.add_argument("--lv2-uri")
    parser.add_argument("--vst3", help="the Orvanta.vst3 bundle")
    parser.add_argument("--tone-client")
    parser.add_argument("--recorder", help="the recorder's binary, orvanta-recorder")
    parser.add_argument("--formats", nargs="*", default=sorted(set(CASE_FORMATS.values())),
                        help="with --list, the plugin formats built (all unless given)")


if __name__ == "__main__":
    cases.run(CASES, __doc__, add_arguments=add_arguments, start_x=False, session_class=HostSession,
              listed=lambda args, name: CASE_FORMATS[name] in args.formats)
