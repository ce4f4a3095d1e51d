#!/usr/bin/env python3
"""Orvanta's plugins in hosts that are not ours, as Debian ships them.

Each case runs one host on a JACK dummy server of its own, with a HOME of its
own, and with the host's plugin search pointed at the bundle under test alone:

    jalv          jalv runs the LV2; a tone through it comes out unchanged.
    ardour-lv2    headless Ardour puts the LV2 on a mono track; the same.
    ardour-vst3   headless Ardour puts the VST3 on a mono track; the same.
    vst3-scanner  Ardour's VST3 scanner loads and indexes the bundle.

The tone and the host's output are recorded side by side by one jack_rec, so
both channels of the recording come from the same JACK cycle and must agree
sample for sample.

    plugin_hosts.py --lv2 BUNDLE --lv2-uri URI --vst3 BUNDLE --tone-client PATH
                    --output DIR CASE
    plugin_hosts.py --list [--formats LV2 VST3]

Exit status: 0 passed, 1 failed.
"""

import hashlib
import os
import shutil
import signal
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

# How many seconds of audio each recording holds, and how many of them must
# hold the tone: it starts a moment after the recording has begun. The server
# freewheels meanwhile, so this is audio time, not the time the test takes.
RECORD_SECONDS = 8
RECORD_MARGIN_SECONDS = 3
# Runs of a whole Ardour session when JACK's freewheel loses the recording;
# a difference in what the plugin gives back is never run again.
RECORDING_ATTEMPTS = 3
# Ardour's own delay has settled by then; its tracks are compared over these
# last seconds of the recording.
SETTLED_SECONDS = 3
TONE_AT_LEAST_SECONDS = 4
TONE_HZ, TONE_AMPLITUDE = 441.3, 0.9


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

    def wait_for_line(self, what, process, prefix, timeout, error_prefix=None):
        """The first line of a talking process that starts with prefix; fails
        if the process exits, prints a line starting with error_prefix, or
        does not print the line in time."""
        def line():
            for text in list(process.lines):
                if text.startswith(prefix):
                    return text
                if error_prefix and text.startswith(error_prefix):
                    raise Failure("%s: %s" % (what, text))
            if process.poll() is not None and not process.reader.is_alive():
                raise Failure("%s exited with status %d before printing %r" % (what, process.returncode, prefix))
            return None

        return wait_until(what, line, timeout, 0.05)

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
    def start_jack(self, attempts=3):
        """Starts the JACK dummy server and waits until it answers. A server
        that gives up while starting is tried again: several tests start and
        stop servers side by side, and JACK shares one registry among them."""
        for attempt in range(1, attempts + 1):
            log("starting jackd as %s" % self.jack_name)
            started = time.monotonic()
            try:
                self.jack = jack.start_jack(self.jack_name, self.env(), open(self.log_path("jackd"), "wb"),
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

    def disconnect_all(self, port):
        for other in self.connections(port):
            self.run("jack_disconnect", port, other, timeout=10, check=False)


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
class RecordingLost(Failure):
    """The recording, not the plugin, failed: jack_rec ended before it held
    enough of the tone, or the host stopped answering while the server
    freewheeled. Freewheeling cycles come as fast as two cores can run them,
    so the recorder's fixed length can run out while a host is still
    answering; a fresh server and host may be tried again."""


def record_through(box, tone, output_ports, freewheeling=None):
    """Records the tone and some output ports together while the tone plays;
    returns the tone and each port's recording, as 32-bit integers.

    On a loaded machine a host can miss a cycle's deadline, and JACK then
    runs the cycle with that host's buffers left over from the one before.
    So the tone starts only once the server freewheels: every cycle then
    waits for all its clients, and what is recorded is what the host made.
    Before that, the recording holds only silence, which a missed cycle
    cannot change."""
    # Kept beside the logs, so that a failure can be listened to.
    recording = os.path.join(box.output_dir, "%s-through.wav" % box.name)
    # jack_rec's ring holds the whole recording, so no frame of it is lost
    # however fast the cycles come. It counts as lost what arrives after the
    # recording is complete, before it exits; that does not matter here.
    # It records a little longer than is read: the server must be back in
    # real time when it leaves, since this JACK, left freewheeling by a client
    # that goes, floods its log and no longer answers SIGTERM.
    frames = RECORD_SECONDS * box.SAMPLE_RATE
    ring_frames = 1 << (frames + RECORD_MARGIN_SECONDS * box.SAMPLE_RATE).bit_length()
    channel_count = 1 + len(output_ports)
    recorder = box.start("jack_rec", ["jack_rec", "-f", recording, "-d", str(RECORD_SECONDS + RECORD_MARGIN_SECONDS),
                                      "-b", "32", "-B", str(ring_frames), tone.port] + output_ports, stop_timeout=10)

    def recorder_connected():
        if recorder.poll() is not None:
            raise Failure("jack_rec exited with status %d before it was connected" % recorder.returncode)
        return (all(box.connections(port) for port in output_ports)
                and len(box.connections(tone.port)) >= tone.listeners + 1)

    def recorded_enough():
        if recorder.poll() is not None:
            raise RecordingLost("jack_rec exited with status %d while the server freewheeled" % recorder.returncode)
        return os.path.exists(recording) and os.path.getsize(recording) >= 44 + frames * channel_count * 4

    wait_until("jack_rec connected to every port", recorder_connected, 10)
    tone.freewheel(True)
    try:
        if freewheeling is not None:
            wait_until("the host to follow the freewheel mode", freewheeling, 20, 0.02)
        tone.play(TONE_HZ, TONE_AMPLITUDE)
        wait_until("the recording", recorded_enough, 120, 0.01)
    finally:
        tone.freewheel(False)
    wait_until("jack_rec to finish", lambda: recorder.poll() is not None, RECORD_MARGIN_SECONDS + 30, 0.05)
    if recorder.returncode != 0:
        raise RecordingLost("jack_rec did not finish cleanly (status %d)" % recorder.returncode)
    log("ok: jack_rec finished cleanly")
    tone.play(0, 0)

    rate, channels = read_wav(recording)
    channels = [channel[:frames] for channel in channels]
    expect(rate == box.SAMPLE_RATE and len(channels) == 1 + len(output_ports),
           "the recording has %d channels at %d Hz" % (len(channels), rate))
    played = channels[0]
    sounding = sum(1 for v in played if v != 0)
    log("measured: %d frames recorded, %d with the tone" % (len(played), sounding))
    if sounding < TONE_AT_LEAST_SECONDS * rate:
        raise RecordingLost("the recording holds only %d frames of the tone, less than %.1f s"
                            % (sounding, TONE_AT_LEAST_SECONDS))
    log("ok: the recording holds at least %.1f s of the tone (%d frames)" % (TONE_AT_LEAST_SECONDS, sounding))
    # The tone comes at nearly full scale; a host that mixed, scaled or
    # muted it would leave far smaller peaks.
    peak = max(abs(v) for v in played)
    expect(peak > 0.8 * TONE_AMPLITUDE * 2 ** 31, "the tone peaks at %.3f of full scale" % (peak / 2 ** 31))
    return channels


def expect_same(what, expected, actual):
    """Both recordings hold the same integers, frame for frame."""
    mismatches = [i for i, (a, b) in enumerate(zip(expected, actual)) if a != b]
    if mismatches:
        first = mismatches[0]
        shift = delay_between(expected, actual)
        raise Failure("%s: %d of %d frames differ; the first at frame %d: %d, expected %d%s"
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
    played, returned = record_through(box, tone, outputs)
    expect_same("jalv's output is the tone", played, returned)
    expect(jalv.poll() is None, "jalv is still running")


#==============================================================================
# Headless Ardour

def ardour_session(args, box, plugin_type, plugin_id, run=1, attempts=3):
    """Starts ardour7-lua on a JACK server with the session script and returns
    the process, what it reports once the plugin is on its track, and the
    full JACK names of the two tracks' ports.

    On a heavily loaded machine JACK sometimes loses step with a client while
    it registers its ports (the server logs "Unknown request"): Ardour's JACK
    backend halts, or fails to register a port of its own and crashes. That is JACK's doing, not the plugin's, so the start
    is tried again on a fresh server; each failed attempt is logged."""
    box.extra_env.update({"ORVANTA_PLUGIN_TYPE": plugin_type, "ORVANTA_PLUGIN_ID": plugin_id})
    for attempt in range(1, attempts + 1):
        box.start_jack()
        box.extra_env["ORVANTA_SESSION_FOLDER"] = box.path("session-%d-%d" % (run, attempt))
        ardour = box.start_talking("ardour", [ARDOUR_LUA, os.path.join(HERE, "ardour_session.lua")], stop_timeout=20)
        try:
            line = box.wait_for_line("Ardour's session with Orvanta on its track", ardour, "orvanta: ready", 120,
                                     "orvanta: error")
            facts = ardour_facts(line)
            ports = {key: jack_port(box, ardour, facts[key]) for key in ("track_in", "track_out", "plain_in",
                                                                          "plain_out")}
            return ardour, facts, ports
        except Failure as e:
            halted = jack_halted(ardour)
            if not halted or attempt == attempts:
                raise
            log("note: JACK lost step with Ardour while it started (attempt %d of %d): %s" % (attempt, attempts, e))
            box.stop_jack()
            box.stop(ardour, 20)


def ardour_facts(line):
    """The key=value fields of a line from the session script; spaces in values come as %20."""
    facts = {key: urllib.parse.unquote(value) for key, value in (f.split("=", 1) for f in line.split()[2:])}
    log("Ardour reports: %s" % facts)
    return facts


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

    for run in range(1, RECORDING_ATTEMPTS + 1):
        try:
            return ardour_run(args, box, plugin_type, plugin_id, run)
        except RecordingLost as e:
            if run == RECORDING_ATTEMPTS:
                raise
            log("note: the recording was lost, not the plugin's output (run %d of %d): %s"
                % (run, RECORDING_ATTEMPTS, e))


def ardour_run(args, box, plugin_type, plugin_id, run):
    """One session in Ardour with the plugin on its track, a tone through it and
    the checks of what came out. A lost recording ends the session, its tone
    and its server before it is passed on, so that another run starts afresh."""
    ardour, facts, ports = ardour_session(args, box, plugin_type, plugin_id, run)
    expect(facts.get("listed") == "1", "Ardour lists one %s plugin, the bundle under test (%s)"
           % (plugin_type, facts.get("listed")))
    expect(facts.get("name") == PLUGIN_NAME, "the track's first plugin is %s (%s)" % (PLUGIN_NAME, facts.get("name")))
    expect(facts.get("type") == plugin_type, "Ardour loaded it as %s (%s)" % (plugin_type, facts.get("type")))
    expect(facts.get("active") == "true", "the plugin is active")
    expect(facts.get("inputs") == "1" and facts.get("outputs") == "1",
           "the plugin runs with one audio input and one output (%s in, %s out)"
           % (facts.get("inputs"), facts.get("outputs")))

    expect(facts.get("latency") == "0", "the plugin reports no latency (%s)" % facts.get("latency"))

    box.disconnect_all(ports["track_in"])
    box.disconnect_all(ports["plain_in"])
    tone = HostTone(box, args.tone_client, ports["track_in"])
    try:
        return ardour_through(args, box, ardour, ports, tone)
    except RecordingLost:
        box.stop(tone.process, 5)
        box.stop_jack()
        box.stop(ardour, 20)
        raise


def ardour_through(args, box, ardour, ports, tone):
    """Plays the tone through both of Ardour's tracks and checks what comes out."""
    tone.also_to(ports["plain_in"])
    expect(box.connections(ports["track_in"]) == [tone.port] and box.connections(ports["plain_in"]) == [tone.port],
           "only the tone feeds the two tracks")
    # Ardour changes its own delay when it sees the server freewheel, so the
    # tone starts only once it has.
    def freewheeling():
        ardour.stdin.write(b"freewheeling?\n")
        ardour.stdin.flush()
        asked = len(ardour.lines)
        # Ardour's script answers between its own waits, which a loaded machine
        # stretches: the deadline only bounds a host that stopped answering.
        try:
            wait_until("Ardour's answer",
                       lambda: any(t.startswith("orvanta: freewheeling=") for t in ardour.lines[asked:]), 60, 0.01)
        except Failure as e:
            raise RecordingLost(str(e))
        return [t for t in ardour.lines[asked:] if t.startswith("orvanta: freewheeling=")][-1].endswith("=true")

    played, through_plugin, plain = record_through(box, tone, [ports["track_out"], ports["plain_out"]], freewheeling)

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

    ardour.stdin.write(b"quit\n")
    ardour.stdin.flush()
    facts = ardour_facts(box.wait_for_line("Ardour's report after the run", ardour, "orvanta: ran", 30,
                                             "orvanta: error"))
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
    parser.add_argument("--formats", nargs="*", default=sorted(set(CASE_FORMATS.values())),
                        help="with --list, the plugin formats built (all unless given)")


if __name__ == "__main__":
    cases.run(CASES, __doc__, add_arguments=add_arguments, start_x=False, session_class=HostSession,
              listed=lambda args, name: CASE_FORMATS[name] in args.formats)
