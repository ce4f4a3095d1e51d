#!/usr/bin/env python3
"""Orvanta's plugins in hosts that are not ours, as Debian ships them.

Each case runs one host on a JACK dummy server of its own (or a PipeWire),
with a HOME of its own, and with the host's plugin search pointed at the
bundle under test alone:

    jalv          jalv runs the LV2; a tone through it comes out unchanged.
    jalv-pipewire the same, with jalv a JACK client of a private PipeWire (pw-jack).
    ardour-lv2    headless Ardour puts the LV2 on a mono track; the same.
    ardour-vst3   headless Ardour puts the VST3 on a mono track; the same.
    vst3-scanner  Ardour's VST3 scanner loads and indexes the bundle.

The tone and the host's output are recorded side by side by our recorder
(orvanta-recorder), so both channels of the recording come from the same JACK
cycle and must agree sample for sample.

    plugin_hosts.py --lv2 BUNDLE --vst3 BUNDLE --identity JSON --tone-client PATH
                    --recorder PATH --output DIR CASE
    plugin_hosts.py --list [--formats LV2 VST3]

Exit status: 0 passed, 1 failed.
"""

import os
import shutil
import struct
import xml.etree.ElementTree as ElementTree

from harness import ardour, cases, checks, identity, pipewire
from harness.ardour import ArdourSession
from harness.checks import Failure, expect, log
from harness.jalv import Jalv
from harness.recorder import Recorder
from harness.tone import ToneClient
from harness.wav import read_wav

# How many seconds of audio each recording holds, from the tone's onset on.
# The server freewheels meanwhile, so this is audio time, not the time the
# test takes.
RECORD_SECONDS = 8
# Ardour's own delay has settled by then; its tracks are compared over these
# last seconds of the recording.
SETTLED_SECONDS = 3
TONE_HZ, TONE_AMPLITUDE = 441.3, 0.9


def wait_until(what, condition, timeout, interval=0.05):
    """The harness's wait, with how long it took logged: the hosts' start-up
    and the freewheeling runs are worth watching, never a reason to fail."""
    return checks.wait_until(what, condition, timeout, interval, log_time=True)


# =============================================================================
# Plugin search paths that hold nothing but the bundle under test.

def lv2_path_with(session, bundle):
    folder = session.path("lv2")
    os.makedirs(folder)
    os.symlink(os.path.abspath(bundle), os.path.join(folder, os.path.basename(bundle)))
    session.extra_env["LV2_PATH"] = folder
    return folder


def vst3_home_with(session, bundle):
    """Puts the VST3 bundle in the private HOME's ~/.vst3, the per-user place
    every Linux host searches; the system places hold no VST3 here."""
    folder = os.path.join(session.home, ".vst3")
    os.makedirs(folder)
    target = os.path.join(folder, os.path.basename(bundle))
    shutil.copytree(bundle, target, symlinks=True)
    for system_folder in ("/usr/lib/vst3", "/usr/local/lib/vst3"):
        if os.path.isdir(system_folder) and os.listdir(system_folder):
            log("note: %s holds VST3 bundles a host may also list" % system_folder)
    return target


# =============================================================================
def record_through(session, tone, output_ports, recorder_binary, host_freewheels=None):
    """Records the tone and some output ports together while the tone plays;
    returns the tone and each port's recording, as floats, and, on a
    real-time graph, how many cycles the graph reported late meanwhile
    (graph_late_cycles), or None.

    On a loaded machine a host can miss a cycle's deadline, and JACK then
    runs the cycle with that host's buffers left over from the one before.
    So the tone starts only once the server freewheels: every cycle then
    waits for all its clients, and what is recorded is what the host made.
    host_freewheels(), if given, asks the host whether it has seen the
    server's freewheel mode: the tone starts once it has, and the recorder
    goes once it is back in real time."""
    # Kept beside the logs, so that a failure can be listened to.
    recording = os.path.join(session.output_dir, "%s-through.wav" % session.name)
    if os.path.exists(recording):
        os.remove(recording)
    rate, period = (session.jack.rate, session.jack.period) if session.jack is not None else pipewire.CLOCK
    # PipeWire's freewheel mode does not wait for its JACK clients, so there
    # the recording is made in real time, and a cycle the machine misses is
    # lost (dropped_cycles).
    freewheel = session.jack is not None
    frames = RECORD_SECONDS * rate
    recorder = Recorder(session, recorder_binary, frames, [tone.port] + output_ports)

    def recorder_connected():
        return (all(session.jack_connections(port) for port in output_ports)
                and len(session.jack_connections(tone.port)) >= tone.listeners + 1)

    wait_until("the recorder connected to every port", recorder_connected, 10)
    profiler = None if freewheel else session.pipewire.start_profiler("recording")
    tone.freewheel(freewheel)
    try:
        if host_freewheels is not None:
            wait_until("the host to follow the freewheel mode", lambda: host_freewheels() is True, 20, 0.02)
        tone.set(TONE_HZ, TONE_AMPLITUDE)
        wait_until("the recording", lambda: recorder.recorded() >= frames, 120, 0.01)
    finally:
        if freewheel:
            tone.freewheel(False)
    if host_freewheels is not None:
        wait_until("the host back in real time", lambda: host_freewheels() is False, 20, 0.02)
    late = None if profiler is None else graph_late_cycles(profiler, frames // period)
    recorder.write(recording)
    recorder.finish()
    tone.set(0, 0)

    recorded_rate, channels = read_wav(recording)
    expect(recorded_rate == rate and len(channels) == 1 + len(output_ports) and len(channels[0]) == frames,
           "the recording holds %d frames of %d channels at %d Hz" % (len(channels[0]), len(channels), recorded_rate))
    played = channels[0]
    # It starts with the JACK cycle in which the tone starts, and the tone's
    # first sample is zero: all but that cycle's first frames hold the tone.
    sounding = sum(1 for v in played if v != 0)
    if freewheel:
        expect(sounding >= frames - period, "the tone sounds throughout the recording (%d of %d frames)"
               % (sounding, frames))
    else:
        lost = dropped_cycles(played, period)
        expect(len(lost) * 20 <= frames // period, "the tone sounds in all but %d of the recording's %d cycles"
               % (len(lost), frames // period))
    # The tone comes at nearly full scale; a host that mixed, scaled or
    # muted it would leave far smaller peaks.
    peak = max(abs(v) for v in played)
    expect(peak > 0.8 * TONE_AMPLITUDE, "the tone peaks at %.3f of full scale" % peak)
    return channels, late


def dropped_cycles(played, period):
    """The cycles (by index from the recording's start, which is a cycle's)
    in which the tone did not reach the recorder at all: cycles a real-time
    graph missed on a busy machine."""
    return {c for c in range(1, len(played) // period) if not any(played[c * period:(c + 1) * period])}


def graph_late_cycles(profiler, recorded_cycles):
    """Stops the graph's profiler, which ran from before the tone's onset
    until the recording was made, and returns how many cycles it reported
    late; the count, and the nodes that had not finished theirs, are logged."""
    cycles, late, unfinished = profiler.stop()
    expect(Recorder.CLIENT in unfinished, "the graph's profiler followed the recorder's driver (its nodes: %s)"
           % ", ".join(sorted(unfinished)))
    slow = ", ".join("%s %d" % (node, count) for node, count in sorted(unfinished.items()) if count)
    log("the graph reported %d of the %d cycles it profiled late, while the recording's %d were made%s"
        % (late, cycles, recorded_cycles, " (unfinished: %s)" % slow if slow else ""))
    return late


# How many cycles from its own a buffer of the tone that the graph handed on
# in another cycle may come from.
MISPLACED_CYCLES = 4


def misplaced_buffer(played, returned, cycle, period):
    """Whether a cycle of the host's output, given as bit patterns, is a whole
    buffer the graph handed on in the wrong cycle: silence, or the tone of a
    nearby cycle, bit for bit. What a host or plugin changed is neither."""
    start, end = cycle * period, (cycle + 1) * period
    block = returned[start:end]
    if not any(block):
        return True
    others = range(max(0, cycle - MISPLACED_CYCLES), min(len(played) // period, cycle + MISPLACED_CYCLES + 1))
    return any(played[c * period:(c + 1) * period] == block for c in others if c != cycle)


def expect_same_but_dropped(what, played, returned, period, late):
    """Both recordings hold the same samples, bit for bit, but in the cycles
    next to those the graph dropped (dropped_cycles), and in no more others
    than it reported late while it ran (graph_late_cycles): PipeWire runs its
    JACK clients' cycles asynchronously, so in a late cycle a client can get
    another cycle's buffer than the recorder's, or none. Such a cycle holds
    silence or the tone of a nearby cycle (misplaced_buffer); a cycle that
    holds anything else was changed by the host or the plugin."""
    cycles = len(played) // period
    lost = dropped_cycles(played, period)
    spared = lost | {c - 1 for c in lost} | {c + 1 for c in lost}
    played_bits, returned_bits = bit_patterns(played), bit_patterns(returned)
    differing = {i // period for i, (a, b) in enumerate(zip(played_bits, returned_bits)) if a != b}
    unexplained = sorted(differing - spared)
    changed = [c for c in unexplained if not misplaced_buffer(played_bits, returned_bits, c, period)]
    if changed:
        first = changed[0] * period
        samples = sum(1 for a, b in zip(played_bits[first:first + period], returned_bits[first:first + period])
                      if a != b)
        raise Failure("%s: %d of %d cycles are changed, neither silence nor the tone of a nearby cycle; the first "
                      "at frame %d, where %d of its %d samples differ"
                      % (what, len(changed), cycles, first, samples, period))
    if len(unexplained) > late:
        raise Failure("%s: %d of %d cycles differ where no cycle was dropped, and the graph reported %d late; "
                      "the first at frame %d" % (what, len(unexplained), cycles, late, unexplained[0] * period))
    log("ok: %s, bit for bit in all %d cycles but %d next to the %d the graph dropped and %d it misplaced, of the "
        "%d it reported late%s" % (what, cycles, len(differing) - len(unexplained), len(lost), len(unexplained), late,
                                   " (the first at frame %d)" % (unexplained[0] * period) if unexplained else ""))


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


# =============================================================================
# jalv

def case_jalv(args, session):
    session.start_jack()
    jalv_through(args, session)


def case_jalv_pipewire(args, session):
    session.start_pipewire()
    jalv_through(args, session)


def jalv_through(args, session):
    lv2_path_with(session, args.lv2)
    jalv = Jalv(session, args.identity.lv2_uri)

    inputs, outputs = jalv.audio_ports()
    expect(len(inputs) == 1 and len(outputs) == 1,
           "jalv shows the mono layout: one audio input and one audio output (%s, %s)" % (inputs, outputs))

    tone = ToneClient(session, args.tone_client, inputs[0])
    expect(session.jack_connections(inputs[0]) == [tone.port], "only the tone feeds jalv's input")
    (played, returned), late = record_through(session, tone, outputs, args.recorder)
    if late is None:
        expect_same("jalv's output is the tone", played, returned)
    else:
        expect_same_but_dropped("jalv's output is the tone", played, returned, pipewire.CLOCK[1], late)
    expect(jalv.is_running(), "jalv is still running")


# =============================================================================
# Headless Ardour

def case_ardour(args, session, plugin_type):
    if plugin_type == "LV2":
        lv2_path_with(session, args.lv2)
        plugin_id = args.identity.lv2_uri
    else:
        # Ardour reads VST3 plugins from its scanner's index; here the scanner
        # indexes the bundle before the session starts.
        ardour.scan_vst3(session, vst3_home_with(session, args.vst3))
        plugin_id = args.identity.product_name

    host = ArdourSession.start(session, plugin_type, plugin_id)
    facts = host.facts
    expect(facts.get("listed") == "1", "Ardour lists one %s plugin, the bundle under test (%s)"
           % (plugin_type, facts.get("listed")))
    expect(facts.get("name") == args.identity.product_name,
           "the track's first plugin is %s (%s)" % (args.identity.product_name, facts.get("name")))
    expect(facts.get("type") == plugin_type, "Ardour loaded it as %s (%s)" % (plugin_type, facts.get("type")))
    expect(facts.get("active") == "true", "the plugin is active")
    expect(facts.get("inputs") == "1" and facts.get("outputs") == "1",
           "the plugin runs with one audio input and one output (%s in, %s out)"
           % (facts.get("inputs"), facts.get("outputs")))

    expect(facts.get("latency") == "0", "the plugin reports no latency (%s)" % facts.get("latency"))

    # Ardour connects none of its ports itself here: only the tone will feed the tracks.
    ports = host.ports
    expect(not session.jack_connections(ports["track_in"]) and not session.jack_connections(ports["plain_in"]),
           "the tracks' inputs are not connected yet")
    tone = ToneClient(session, args.tone_client, ports["track_in"])
    try:
        ardour_through(args, session, host, tone)
    except Failure:
        host.dump_stacks()
        raise


def ardour_through(args, session, host, tone):
    """Plays the tone through both of Ardour's tracks and checks what comes out."""
    ports = host.ports
    tone.also_to(ports["plain_in"])
    expect(session.jack_connections(ports["track_in"]) == [tone.port]
           and session.jack_connections(ports["plain_in"]) == [tone.port],
           "only the tone feeds the two tracks")

    # Ardour changes its own delay when it sees the server freewheel, so the
    # tone starts only once it has.
    (played, through_plugin, plain), _ = record_through(session, tone, [ports["track_out"], ports["plain_out"]],
                                                        args.recorder, host.freewheeling)

    # Ardour delays a monitored input by some frames of its own: 32 here in
    # real time, 32 or 544 once the server freewheels, and not always the
    # same for the two tracks. It may change that delay a moment after it
    # says it freewheels, so the check is over the recording's last seconds,
    # once the delay has settled: there each track must give the tone back
    # unchanged, frame for frame; the plain one shows that Ardour's path
    # alone does the same, and its delay is logged beside the plugin's.
    settled = len(played) - SETTLED_SECONDS * session.jack.rate
    for what, recorded in (("the track through Orvanta", through_plugin), ("the plain track", plain)):
        delay = delay_between(played, recorded, settled)
        expect(delay is not None, "%s gives the tone back, %s frames late" % (what, delay))
        expect_same("%s over its last %d s is the tone %d frames late" % (what, SETTLED_SECONDS, delay),
                    played[settled:len(played) - delay], recorded[settled + delay:])

    facts = host.quit()
    expect(facts.get("timed") == "true", "Ardour timed the plugin's process while the tone played (on average %s us)"
           % facts.get("average_us"))
    expect(host.is_running(), "Ardour is still running")


# =============================================================================
# Ardour's VST3 scanner

def case_vst3_scanner(args, session):
    output = ardour.scan_vst3(session, vst3_home_with(session, args.vst3), verbose=True)
    log(output.strip())
    complaints = [line for line in output.splitlines() if line.startswith(("[ERROR]", "[WARNING]"))]
    expect(not complaints, "the scanner reports no error or warning (%s)" % complaints)

    index = ardour.vst3_index_files(session)
    expect(len(index) == 1, "the scanner wrote one index file (%s)" % index)
    root = ElementTree.parse(index[0]).getroot()
    plugins = root.findall(".//VST3Info")
    expect(len(plugins) == 1, "the index lists one plugin (%d)" % len(plugins))
    info = plugins[0].attrib
    log("index: %s" % info)
    expected = {
        "uid": args.identity.vst3_class_id,
        "name": args.identity.product_name,
        "vendor": args.identity.vendor,
        "category": args.identity.vst3_category,
        "url": args.identity.url,
        "email": args.identity.email,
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
    "jalv-pipewire": case_jalv_pipewire,
    "ardour-lv2": lambda args, session: case_ardour(args, session, "LV2"),
    "ardour-vst3": lambda args, session: case_ardour(args, session, "VST3"),
    "vst3-scanner": case_vst3_scanner,
}

# The plugin format each case needs: a build makes the tests of the formats it builds.
CASE_FORMATS = {"jalv": "LV2", "jalv-pipewire": "LV2", "ardour-lv2": "LV2", "ardour-vst3": "VST3",
                "vst3-scanner": "VST3"}


def add_arguments(parser):
    parser.add_argument("--lv2", help="the Orvanta.lv2 bundle")
    parser.add_argument("--vst3", help="the Orvanta.vst3 bundle")
    parser.add_argument("--identity", type=identity.load, help="identity.json from the build")
    parser.add_argument("--tone-client")
    parser.add_argument("--recorder", help="the recorder's binary, orvanta-recorder")
    parser.add_argument("--formats", nargs="*", default=sorted(set(CASE_FORMATS.values())),
                        help="with --list, the plugin formats built (all unless given)")


if __name__ == "__main__":
    # A failure shows every log: the host's, its JACK server's, the recorder's.
    cases.run(CASES, __doc__, add_arguments=add_arguments, required=("identity", "tone_client", "recorder"),
              start_x=False, listed=lambda args, name: CASE_FORMATS[name] in args.formats, failure_logs=(".log",))
