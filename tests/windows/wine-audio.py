#!/usr/bin/env python3
"""The Windows build under Wine with real sound: Wine's audio goes into a JACK
dummy server, a 440 Hz tone comes in, the tuner shows it and passes it out.

    tests/windows/wine-audio.py --list
    tests/windows/wine-audio.py --exe Orvanta.exe --geometry JSON --tone-client PATH \\
        --recorder PATH --output DIR CASE

Each case makes a fresh Wine prefix on a display of its own, with Wine's ALSA
driver (HKCU\\Software\\Wine\\Drivers, Audio = alsa) opening ALSA's default
device, which the case's own ~/.asoundrc makes a `plug` over a `jack` PCM on
the case's JACK server at 48000 Hz; the PCM's capture port is fed by the tone
client (harness/wine_audio.py). The settings file names the case's device
type, with the input unmuted. The case:

  - waits for the window (JUCE asks the devices about their formats first,
    and each question opens the JACK PCM again: the window comes after some
    15 to 90 s, and after longer still for a set-up that names no device);
  - plays 440 Hz at 0.5 and waits for "A" in green, the green ball at the top
    of the gauge;
  - records the tone and Wine's playback port side by side, from the tone's
    onset on, with our recorder: the output must follow the input at its
    frequency (within FREQUENCY_TOLERANCE_HZ) and level (within
    LEVEL_TOLERANCE_DB), compared period by period rather than sample for
    sample, since Wine and ALSA's plug convert the rate (JUCE opens 44100 Hz)
    and the format on the way; the delay to the output's onset is logged;
  - closes the window with its close button and finds the case's device type
    saved in the settings file, so that no fallback to another type passes.

Cases: windows-audio ("Windows Audio", JUCE's shared-mode WASAPI) and
directsound ("DirectSound").

Exit status: 0 passed, 1 failed. Every process it starts is ended by its
PID; the prefix's wineserver is told to finish with `wineserver -k`.
"""

import math
import os
import statistics
import time
import xml.etree.ElementTree as ElementTree

from harness import geometry, wine, wine_audio
from harness.checks import Failure, expect, expect_colour, log, wait_until
from harness.images import colour_distance
from harness.recorder import Recorder
from harness.settings import read_settings, write_settings
from harness.tone import ToneClient
from harness.wav import read_wav
from harness.wine_drawing import expect_note, read_note

JACK_RATE = 48000
TONE_HZ, TONE_AMPLITUDE = 440.0, 0.5
# Recorded from the tone's onset on; the output is compared after it has
# started and settled. DirectSound under Wine has come as much as a second
# late and wavered for a second more.
RECORD_SECONDS = 5
SETTLE_SECONDS = 1.5
# Before a recording, the tone stops for this long: the output falls silent,
# even through DirectSound's longer path.
SILENCE_SECONDS = 2.5
# The output's onset: its first sample this far from zero.
ONSET_LEVEL = 0.1 * TONE_AMPLITUDE
# A stretch for the level: 10 ms, a period of Wine's streams. Wine drops or
# repeats a period now and then on a loaded machine; the median stretch is
# the level the output keeps, and the share of stretches below half of it is
# logged.
STRETCH_SECONDS = 0.01
# The median period of the output is the tone's within this, and its level
# within this of the input's. ALSA's plug converts the rate (JUCE opens
# 44100 Hz, JACK runs at 48000) in whole periods, 470 frames to 512, which is
# 0.085 % off the rates' ratio: the tuner hears the tone 1.5 cents sharp. The
# WASAPI playback goes back through the same conversion and comes out at the
# tone's frequency; DirectSound's keeps the 0.37 Hz.
FREQUENCY_TOLERANCE_HZ = 1.0
LEVEL_TOLERANCE_DB = 0.5
# The devices each type lists under Wine, output and input: Wine's ALSA
# driver names its endpoints after the ALSA device, and DirectSound lists the
# primary drivers first, as Windows does. A set-up that names its devices is
# saved again as it is; one that names none is saved as an empty value.
DEVICE_NAMES = {
    "Windows Audio": ("Out: default", "In: default"),
    "DirectSound": ("Primary Sound Driver", "Primary Sound Capture Driver"),
}
# JUCE's device scan opens the JACK PCM once for every format it asks about.
WINDOW_TIMEOUT = 240


# =============================================================================
# Measuring a recorded tone.

def crossing_periods(samples, rate):
    """The tone's periods, in seconds, between its rising zero crossings (placed between samples)."""
    crossings = [i + samples[i] / (samples[i] - samples[i + 1])
                 for i in range(len(samples) - 1) if samples[i] < 0.0 <= samples[i + 1]]
    return [(b - a) / rate for a, b in zip(crossings, crossings[1:])]


def stretch_levels(samples, rate):
    """The RMS of every STRETCH_SECONDS of the samples."""
    size = int(STRETCH_SECONDS * rate)
    return [math.sqrt(sum(v * v for v in samples[i:i + size]) / size) for i in range(0, len(samples) - size + 1, size)]


def measure(samples, rate):
    """(frequency from the median period, median stretch level, share of stretches under half of it)."""
    periods = crossing_periods(samples, rate)
    if len(periods) < 10:
        raise Failure("only %d periods in %.1f s of the recording" % (len(periods), len(samples) / rate))
    levels = stretch_levels(samples, rate)
    level = statistics.median(levels)
    low = sum(1 for v in levels if v < 0.5 * level) / len(levels)
    return 1.0 / statistics.median(periods), level, low


def decibels(ratio):
    return 20.0 * math.log10(ratio) if ratio > 0 else float("-inf")


# =============================================================================
class AudioRun:
    def __init__(self, args, session, device_type):
        self.args = args
        self.session = session
        self.device_type = device_type
        self.display = args.geometry

    def start(self):
        session = self.session
        self.prefix = wine.make_prefix(session, asoundrc=wine_audio.asoundrc(ToneClient.PORT))
        session.start_jack(rate=JACK_RATE)
        # Until Wine opens its capture stream, the tone plays into the
        # dummy server's own playback port.
        self.tone = ToneClient(session, self.args.tone_client, "system:playback_1")
        self.tone.set(TONE_HZ, 0.0)

        self.settings_file = os.path.join(self.prefix.app_data(), "Orvanta", "Orvanta.settings")
        output_name, input_name = DEVICE_NAMES[self.device_type]
        setup = ElementTree.Element("DEVICESETUP", deviceType=self.device_type, audioOutputDeviceName=output_name,
                                    audioInputDeviceName=input_name)
        write_settings(self.settings_file, {"audioSetup": setup, "shouldMuteInput": "0"})

        started = time.monotonic()
        self.app = wine.app(session, self.args.exe, self.display, WINDOW_TIMEOUT)
        self.app.start()
        log("measured: the window after %.0f s" % (time.monotonic() - started))
        _, _, width, height = self.app.geometry()
        border = self.app.border()
        if border < 0 or border > 8:
            raise Failure("window width %d does not fit a %d pixel editor" % (width, self.display.editor_width))
        expect(height - 2 * border - self.display.title_bar_height == self.display.editor_height,
               "the window shows no mute notice: the input is live")

    def expect_green_a(self):
        green = self.display["tuneGreen"]
        centre = self.display.ball_centre(0)

        def in_tune(shot):
            # OCR only once the ball shows the tone in tune.
            return (colour_distance(self.app.probe(shot, centre), green) <= 24
                    and read_note(self.display, shot, self.app.editor_origin())[0] == "A")

        self.tone.set(TONE_HZ, TONE_AMPLITUDE)
        shot = self.session.look_until("440Hz", in_tune, 30)
        expect_colour("the ball at the top of the gauge for 440 Hz", self.app.probe(shot, centre), green, 24)
        expect_note(self.display, shot, self.app.editor_origin(), "A", self.app.probe(shot, centre))

    def record_output(self):
        """Records the tone and Wine's output from the tone's onset on; returns both, and the rate."""
        session = self.session
        # Wine's streams are open by now: the note showed. The tone stops,
        # so that the recording starts at its next onset.
        self.tone.set(TONE_HZ, 0.0)
        outputs = wine_audio.playback_ports(session)
        expect(len(outputs) == 1, "Wine plays through one JACK port (%s)" % outputs)
        expect(wine_audio.capture_ports(session, self.tone.port),
               "Wine's capture stream is fed by the tone (%s)" % session.jack_connections(self.tone.port))

        recording = os.path.join(session.output_dir, "%s-through.wav" % session.name)
        if os.path.exists(recording):
            os.remove(recording)
        frames = RECORD_SECONDS * JACK_RATE
        recorder = Recorder(session, self.args.recorder, frames, [self.tone.port] + outputs)
        # Nothing to wait on: the recorder hears the output only once the
        # tone starts again, so the output is given time to fall silent.
        time.sleep(SILENCE_SECONDS)
        self.tone.set(TONE_HZ, TONE_AMPLITUDE)
        wait_until("the recording", lambda: recorder.recorded() >= frames, 60, 0.25, log_time=True)
        recorder.write(recording)
        recorder.finish()

        rate, channels = read_wav(recording)
        expect(rate == JACK_RATE and len(channels) == 2 and len(channels[0]) == frames,
               "the recording holds %d frames of %d channels at %d Hz" % (len(channels[0]), len(channels), rate))
        return channels[0], channels[1], rate

    def expect_output_follows(self, played, returned, rate):
        onset = next((i for i, v in enumerate(returned) if abs(v) >= ONSET_LEVEL), None)
        if onset is None:
            raise Failure("Wine's output stays silent (peak %.4f) while the tone plays" % max(map(abs, returned)))
        log("measured: the output starts %.1f ms after the tone" % (1000.0 * onset / rate))
        start = onset + int(SETTLE_SECONDS * rate)
        if len(returned) - start < rate:
            raise Failure("the output starts %.2f s after the tone, too late to measure" % (onset / rate))

        tone_hz, tone_level, _ = measure(played[start:], rate)
        out_hz, out_level, low_share = measure(returned[start:], rate)
        log("measured: the tone %.3f Hz at %.4f RMS; the output %.3f Hz at %.4f RMS (%+.2f dB), "
            "%.1f %% of its 10 ms stretches under half that level"
            % (tone_hz, tone_level, out_hz, out_level, decibels(out_level / tone_level), 100.0 * low_share))
        expect(abs(out_hz - tone_hz) <= FREQUENCY_TOLERANCE_HZ,
               "the output's frequency %.3f Hz is the tone's %.3f Hz within %.1f Hz"
               % (out_hz, tone_hz, FREQUENCY_TOLERANCE_HZ))
        expect(abs(decibels(out_level / tone_level)) <= LEVEL_TOLERANCE_DB,
               "the output's level %.4f is the tone's %.4f within %.1f dB"
               % (out_level, tone_level, LEVEL_TOLERANCE_DB))

    def close(self):
        self.app.quit()
        setup = read_settings(self.settings_file).get("audioSetup")
        saved = setup.attrib if isinstance(setup, ElementTree.Element) else setup
        expect(isinstance(setup, ElementTree.Element) and setup.get("deviceType") == self.device_type,
               "the saved device type is \"%s\" (%r)" % (self.device_type, saved))


def run_device_type(args, session, device_type):
    run = AudioRun(args, session, device_type)
    run.start()
    run.expect_green_a()
    played, returned, rate = run.record_output()
    run.expect_output_follows(played, returned, rate)
    run.close()


def case_windows_audio(args, session):
    """"Windows Audio" (WASAPI, shared): 440 Hz shows "A" in green and reaches JACK at its frequency and level."""
    run_device_type(args, session, "Windows Audio")


def case_directsound(args, session):
    """"DirectSound": 440 Hz shows "A" in green and reaches JACK at its frequency and level."""
    run_device_type(args, session, "DirectSound")


CASES = {
    "windows-audio": case_windows_audio,
    "directsound": case_directsound,
}


def add_arguments(parser):
    parser.add_argument("--exe", help="the Windows build's Orvanta.exe")
    parser.add_argument("--geometry", type=geometry.load, help="display-geometry.json from the native build")
    parser.add_argument("--tone-client", help="orvanta-tone-client from the native build")
    parser.add_argument("--recorder", help="orvanta-recorder from the native build")


if __name__ == "__main__":
    wine.run_cases(CASES, __doc__, add_arguments, required=("exe", "geometry", "tone_client", "recorder"),
                   failure_logs=("-app.log", "-recorder.log", "-jackd.log"))
