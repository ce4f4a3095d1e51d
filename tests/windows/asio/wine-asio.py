#!/usr/bin/env python3
"""ASIO in the Windows build, under Wine: the driver interface's layout, and
the application driven by the test ASIO driver (tests/windows/asio/driver/).

    wine-asio.py --list
    wine-asio.py --exe Orvanta.exe --driver orvanta-test-asio.dll \\
        --interface-test orvanta-asio-interface-test.exe --geometry JSON --output DIR CASE

Each case makes a fresh Wine prefix on a display of its own and registers
the test driver there as an ASIO driver is registered. The settings file
names the driver as the ASIO device, with the input unmuted. The driver
plays what the case tells it into input channel 0 and records input and
output channel 0 on its own timeline, which the case compares sample for
sample after the latency the driver reported to JUCE.

Exit status: 0 passed, 1 failed. Every process a case starts is ended by
its PID; the prefix's wineserver is told to finish with `wineserver -k`.
"""

import math
import os
import random
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

from harness import asio, cases, geometry, processes, wine  # noqa: E402
from harness.app import App  # noqa: E402
from harness.checks import Failure, expect, expect_colour, expect_not_colour, log, wait_until  # noqa: E402
from harness.images import colour_distance  # noqa: E402
from harness.settings import read_settings, reference_in_state, state_for_reference, write_settings  # noqa: E402

BUFFER_SIZE = 256
# Under Wine the first window of a fresh prefix can take a while.
WINDOW_TIMEOUT = 90
# Long enough for several analyses and a recording worth comparing.
NOISE_SECONDS = 1.0
COMPARED_SECONDS = 2.0


def sharp_by(frequency, cents):
    return frequency * math.pow(2.0, cents / 1200.0)


def settings_path(prefix):
    return os.path.join(prefix.app_data(), "Orvanta", "Orvanta.settings")


def make_prefix_with_driver(args, session):
    prefix = wine.make_prefix(session)
    asio.register_driver(prefix, args.driver)
    return prefix


def start_app(args, session):
    exe = os.path.abspath(args.exe)
    return App(session, "wine", args.geometry, arguments=[exe], window_timeout=WINDOW_TIMEOUT)


def close_app(app):
    """Closes the window with its close button; the app must exit cleanly."""
    app.click_close_button()
    expect(app.wait_for_exit(60) == 0, "the app exits with status 0 after its close button")


# =============================================================================
# The input a comparison is made on: noise of 24 significant bits, never zero,
# so that a lost, repeated or shifted buffer cannot match by chance.

def write_noise_wav(path, sample_type, rate):
    generator = random.Random(21)
    values = [generator.choice((-1, 1)) * generator.randint(1, (1 << 23) - 1) for _ in range(int(rate * NOISE_SECONDS))]
    if sample_type == "Float32LSB":
        tag, data = 3, struct.pack("<%df" % len(values), *(v / float(1 << 23) for v in values))
    else:
        # JUCE takes ASIOSTInt32LSB through float, which keeps 24 bits exactly.
        tag, data = 1, struct.pack("<%di" % len(values), *(v * 256 for v in values))
    header = struct.pack("<4sI4s4sIHHIIHH4sI", b"RIFF", 36 + len(data), b"WAVE", b"fmt ", 16, tag, 1, rate, rate * 4, 4,
                         32, b"data", len(data))
    with open(path, "wb") as f:
        f.write(header + data)


def expect_passed_through(driver, rate):
    """The take's output channel 0 is its input channel 0, sample for sample,
    delayed by the input and output latency the driver reported: from the
    first sample JUCE wrote to the last, nothing lost, added or changed."""
    input_latency, output_latency = driver.reported_latency()
    latency = input_latency + output_latency
    recorded_rate, fed, played = driver.recordings()
    expect(recorded_rate == rate, "the driver ran at %d Hz" % rate)
    log("measured: JUCE was given latencies of %d in and %d out at %d Hz with %d-sample buffers"
        % (input_latency, output_latency, rate, BUFFER_SIZE))

    written = [i for i, value in enumerate(played) if value != 0]
    if not written:
        raise Failure("the output recording holds nothing but zeros (%d samples)" % len(played))
    first, last = written[0], written[-1]
    if first < latency:
        raise Failure("output sample %d is not zero, though nothing can come out before %d" % (first, latency))
    mismatches = [m for m in range(first, last + 1) if played[m] != fed[m - latency]]
    if mismatches:
        m = mismatches[0]
        near = [d for d in range(-4 * BUFFER_SIZE, 4 * BUFFER_SIZE + 1) if 0 <= m - latency - d < len(fed)
                and all(played[m + k] == fed[m - latency - d + k] for k in range(min(16, last + 1 - m)))]
        raise Failure("%d of %d output samples differ from the input %d samples earlier; the first at %d "
                      "(%r, input %r)%s" % (len(mismatches), last + 1 - first, latency, m, played[m], fed[m - latency],
                                            "; it matches at a shift of %d more" % near[0] if near else ""))
    compared = sum(1 for m in range(first, last + 1) if played[m] != 0)
    expect(compared >= COMPARED_SECONDS * rate,
           "%d output samples (%.1f s) equal the input %d samples earlier, from the first written to the last"
           % (compared, compared / float(rate), latency))


def run_pass_through(args, session, prefix, driver, rate, display_checks):
    """One start of the app on the test driver at a rate: optionally the
    display's checks on tones, then noise for the sample-for-sample check."""
    write_settings(settings_path(prefix), {"audioSetup": asio.device_setup(rate, BUFFER_SIZE), "shouldMuteInput": "0"})
    noise = session.path("noise-%s-%d.wav" % (driver.sample_type, rate))
    write_noise_wav(noise, driver.sample_type, rate)

    with start_app(args, session) as app:
        driver.wait_for_log("switching")
        if display_checks:
            expect_display_follows(app, driver)
        driver.play_wav(noise)
        driver.wait_until_playing()
        start = driver.recorded_samples("output.wav")
        wait_until("%.1f s of noise through the app" % COMPARED_SECONDS,
                   lambda: driver.recorded_samples("output.wav") - start > (COMPARED_SECONDS + 0.5) * rate, 60, 0.1)
        close_app(app)

    lines = driver.keep_log()
    for line in ("init %s" % driver.sample_type, "buffers 2 %d" % BUFFER_SIZE, "engine version 2", "time info 0"):
        expect(line in lines, "the test driver logged \"%s\"" % line)
    starts = [line for line in lines if line.startswith("start ")]
    expect(starts and starts[-1] == "start %d %d" % (rate, BUFFER_SIZE),
           "the last take started at %d Hz with %d-sample buffers (%s)" % (rate, BUFFER_SIZE, starts[-1:]))
    expect_passed_through(driver, rate)


def expect_display_follows(app, driver):
    """440 Hz: the green ball at the top; 25 cents sharp: the amber ball to the
    right; silence: the display clears."""
    display = app.display
    centre, plus_25 = display.ball_centre(0), display.ball_centre(25)
    green, amber = display["tuneGreen"], display.ball_colour(25)
    session = app.session

    driver.tone(440.0)
    shot = session.look_until("440Hz", lambda look: colour_distance(app.probe(look, centre), green) <= 24, 20)
    expect_colour("the ball at the top of the gauge for 440 Hz", app.probe(shot, centre), green, 24)

    driver.tone(sharp_by(440.0, 25.0))
    shot = session.look_until("plus-25-cents", lambda look: colour_distance(app.probe(look, plus_25), amber) <= 28, 20)
    expect_colour("the ball right of centre at +25 cents", app.probe(shot, plus_25), amber, 28)
    expect_not_colour("the top of the gauge at +25 cents", app.probe(shot, centre), green, 60)

    driver.silence()
    shot = session.look_until("silence", lambda look: colour_distance(app.probe(look, plus_25), amber) > 60, 20)
    expect_not_colour("the ball's place after the tone stops", app.probe(shot, plus_25), amber, 60)
    expect_not_colour("the top of the gauge after the tone stops", app.probe(shot, centre), green, 60)


# =============================================================================
# The cases.

def case_asio_interface(args, session):
    """Our iasiodrv.h (or Steinberg's, in a build given ORVANTA_ASIO_SDK_DIR) and the test driver's own
    declarations have the documented sizes, offsets, constants and method order."""
    prefix = wine.make_prefix(session)
    test = prefix.start([os.path.abspath(args.interface_test)], log_what="interface-test")
    status = processes.wait_for_exit(test, "the ASIO interface test", 60)
    with open(session.log_path("interface-test")) as f:
        report = f.read()
    log(report.rstrip())
    expect(status == 0 and "passed: 0 checks failed" in report, "the ASIO interface test passed")


def case_asio_float32(args, session):
    """ASIOSTFloat32LSB at 44100 and 96000 Hz: tones show on the display, and the output is the input
    sample for sample after the reported latency."""
    prefix = make_prefix_with_driver(args, session)
    for rate, display_checks in ((44100, True), (96000, False)):
        driver = asio.TestDriver(session, "float32-%d" % rate, "Float32LSB")
        run_pass_through(args, session, prefix, driver, rate, display_checks)


def case_asio_int32(args, session):
    """ASIOSTInt32LSB (24-bit values in 32-bit words) at 48000 and 96000 Hz: tones show on the display,
    and the output is the input sample for sample after the reported latency."""
    prefix = make_prefix_with_driver(args, session)
    for rate, display_checks in ((48000, True), (96000, False)):
        driver = asio.TestDriver(session, "int32-%d" % rate, "Int32LSB")
        run_pass_through(args, session, prefix, driver, rate, display_checks)


def case_asio_faults(args, session):
    """A driver whose init fails, and one that never calls bufferSwitch: the app keeps running with its
    window drawn, the driver is not left open, and the saved reference stays."""
    prefix = make_prefix_with_driver(args, session)
    for fault, last_words in (("init-fails", "init refused"), ("no-buffer-switch", "start 48000 %d" % BUFFER_SIZE)):
        driver = asio.TestDriver(session, fault, "Float32LSB", fault=fault)
        write_settings(settings_path(prefix), {"audioSetup": asio.device_setup(48000, BUFFER_SIZE),
                                               "shouldMuteInput": "0", "filterState": state_for_reference(432.0)})
        with start_app(args, session) as app:
            driver.wait_for_log(last_words)
            if fault == "no-buffer-switch":
                # JUCE gives a device 3 s for its first callback, then stops it.
                wait_until("JUCE to give up on the driver",
                           lambda: driver.log_lines().count("stop") >= 2 and "disposed" in driver.log_lines()[-3:], 30,
                           0.2, log_time=True)
            app.wait_for_display("the tuner's drawing with %s" % fault, 20)
            expect(app.is_running(), "the app keeps running when the driver's %s" % fault.replace("-", " "))
            close_app(app)
        lines = driver.keep_log()
        expect("switching" not in lines, "the driver was never switching buffers")
        expect(lines[-1] == "released", "JUCE released the driver (its log ends with \"%s\")" % lines[-1])
        values = read_settings(settings_path(prefix))
        expect(reference_in_state(values["filterState"]) == 432.0, "the saved reference is still 432 Hz")
        log("the saved set-up after %s: %s" % (fault, dict(values["audioSetup"].attrib)
                                                 if hasattr(values.get("audioSetup"), "attrib") else None))


CASES = {
    "asio-interface": case_asio_interface,
    "asio-float32": case_asio_float32,
    "asio-int32": case_asio_int32,
    "asio-faults": case_asio_faults,
}


def add_arguments(parser):
    parser.add_argument("--exe", help="the Windows build's Orvanta.exe")
    parser.add_argument("--driver", help="the test ASIO driver, orvanta-test-asio.dll")
    parser.add_argument("--interface-test", help="orvanta-asio-interface-test.exe")
    parser.add_argument("--geometry", type=geometry.load, help="display-geometry.json from the native build")


if __name__ == "__main__":
    missing = wine.missing_tools()
    if missing and "--list" not in sys.argv:
        print("FAILED: %s is not installed (tools/install-deps.sh --windows)" % ", ".join(missing), flush=True)
        sys.exit(1)
    cases.run(CASES, __doc__, add_arguments=add_arguments,
              required=("exe", "driver", "interface_test", "geometry"), screen=(1024, 768))
