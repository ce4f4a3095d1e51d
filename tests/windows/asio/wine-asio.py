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

import numpy

from harness import asio, geometry, ocr, processes, wine
from harness.checks import Failure, expect, expect_colour, expect_not_colour, log, wait_until
from harness.images import colour_distance
from harness.settings_dialog import find_row, read_lines_until
from harness.settings import read_settings, reference_in_state, state_for_reference, write_settings
from harness.wine_drawing import expect_note

BUFFER_SIZE = 256
# JUCE's device types on Windows, in the order the settings dialog lists them.
DEVICE_TYPES = ("Windows Audio", "Windows Audio (Exclusive Mode)", "Windows Audio (Low Latency Mode)", "DirectSound",
                "ASIO")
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
    return wine.app(session, args.exe, args.geometry, WINDOW_TIMEOUT)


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


def as_24_bits(words):
    """32-bit words as the nearest 24-bit values: JUCE scales ASIOSTInt32LSB by 0x7fffffff, not 2**31, so a
    word above half scale comes back one below itself, 1/256 of a 24-bit step."""
    return (words.astype(numpy.int64) + 128) >> 8


def stretches(flags):
    """The runs of True in a boolean array, as (start, length)."""
    edges = numpy.flatnonzero(numpy.diff(numpy.concatenate(([0], flags.astype(numpy.int8), [0]))))
    return [(int(a), int(b - a)) for a, b in zip(edges[::2], edges[1::2])]


def expect_passed_through(driver, rate):
    """The take's output channel 0 is its input channel 0, sample for sample,
    delayed by the input and output latency the driver reported, from the
    first sample JUCE wrote with the tuner running to the last: nothing lost,
    added, left unwritten or changed. Float32LSB must come back bit for bit;
    Int32LSB carries 24-bit values, which must come back as themselves.
    Before JUCE starts and after it stops, it writes zeros or nothing."""
    input_latency, output_latency = driver.reported_latency()
    latency = input_latency + output_latency
    recorded_rate, fed, played = driver.recordings()
    expect(recorded_rate == rate, "the driver ran at %d Hz" % rate)
    log("measured: JUCE was given latencies of %d in and %d out at %d Hz with %d-sample buffers"
        % (input_latency, output_latency, rate, BUFFER_SIZE))

    unwritten = played == asio.UNWRITTEN_WORD
    written = numpy.flatnonzero((played != 0) & ~unwritten)
    if len(written) == 0:
        raise Failure("JUCE wrote nothing but zeros into the output (%d samples)" % len(played))
    first, last = int(written[0]), int(written[-1])
    if first < latency:
        raise Failure("output sample %d is not zero, though nothing can come out before %d" % (first, latency))
    out, expected = played[first:last + 1], fed[first - latency:last + 1 - latency]

    if driver.sample_type == "Int32LSB":
        differs = as_24_bits(out) != (expected.astype(numpy.int64) >> 8)
        log("measured: %d of %d Int32LSB words came back one below themselves (above half scale)"
            % (numpy.count_nonzero(out == expected - 1), len(out)))
    else:
        differs = out != expected

    runs = stretches(differs)
    if runs:
        driver.keep_recordings()

        def kind(start, length):
            part = out[start:start + length]
            return ("left unwritten" if numpy.all(part == asio.UNWRITTEN_WORD)
                    else "zeros" if numpy.all(part == 0) else "changed")
        raise Failure("%d of %d output samples differ from the input %d samples earlier, in %d stretches: %s"
                      % (numpy.count_nonzero(differs), len(out), latency, len(runs),
                         ", ".join("%d samples at %d (%s)" % (length, first + start, kind(start, length))
                                   for start, length in runs[:8])))
    compared = numpy.count_nonzero(out)
    expect(compared >= COMPARED_SECONDS * rate,
           "%d output samples (%.1f s) equal the input %d samples earlier, from the first written to the last"
           % (compared, compared / float(rate), latency))


def run_pass_through(args, session, prefix, driver, rate, display_checks=False, dialog_checks=False):
    """One start of the app on the test driver at a rate: optionally the
    display's checks on tones, then noise for the sample-for-sample check,
    then optionally what the settings dialog lists."""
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
        if dialog_checks:
            expect_settings_dialog_lists(app, rate)
        app.quit()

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
    expect_note(display, shot, app.editor_origin(), "A", app.probe(shot, centre))

    driver.tone(sharp_by(440.0, 25.0))
    shot = session.look_until("plus-25-cents", lambda look: colour_distance(app.probe(look, plus_25), amber) <= 28, 20)
    expect_colour("the ball right of centre at +25 cents", app.probe(shot, plus_25), amber, 28)
    expect_not_colour("the top of the gauge at +25 cents", app.probe(shot, centre), green, 60)

    # Silence: once the reading has faded, the ball's place shows the idle
    # gauge line again and the top of the gauge the empty well.
    line, well = display.probe_colour("gaugeLine"), display.probe_colour("well")
    driver.silence()
    shot = session.look_until("silence", lambda look: colour_distance(app.probe(look, plus_25), line) <= 12
                              and colour_distance(app.probe(look, centre), well) <= 12, 20)
    expect_colour("the ball's place after the tone stops", app.probe(shot, plus_25), line, 12)
    expect_colour("the top of the gauge after the tone stops", app.probe(shot, centre), well, 12)


def row_value(lines, caption):
    """The line of the settings dialog that starts with caption, and the words after it."""
    line = find_row(lines, caption)
    if line is None:
        raise Failure("the settings dialog shows no row \"%s\"" % caption)
    return line, ocr.normalised(" ".join(line.words[len(caption.split()):]).lstrip("|"))


def read_dialog(app, dialog, captions):
    """The top-left of the settings dialog on the screen, and the lines it reads
    once it shows a row for each of captions."""
    area = app.settled_geometry(dialog)
    lines = read_lines_until(app, "settings-dialog", area,
                             lambda lines: all(find_row(lines, caption) for caption in captions))
    return area[:2], lines


def open_combo_list(app, origin, line, word, complete):
    """Clicks a combo box of the dialog on the word it shows; returns the texts
    its list reads, once complete(texts) holds or the reading gives up."""
    box = line.word_box(word)
    if box is None:
        raise Failure("no \"%s\" on the dialog's line %r" % (word, line.text))
    before = app.x.top_levels()
    app.click(origin[0] + box[0] + box[2] // 2, origin[1] + box[1] + box[3] // 2)
    area, popups = app.x.wait_for_popup(before, "the list of \"%s\"" % word)

    def texts(lines):
        return [ocr.normalised(line.text) for line in lines]

    lines = read_lines_until(app, "list", area, lambda lines: complete(texts(lines)))
    app.x.key("Escape")
    wait_until("the list to close", lambda: not (app.x.top_levels() & popups), 10, 0.1)
    return texts(lines)


def expect_settings_dialog_lists(app, rate):
    """The "Audio/MIDI Settings" dialog shows the test driver as the ASIO device at the
    rate and buffer size in use; its device types are JUCE's five in their
    order, and the ASIO type lists the test driver alone."""
    app.choose_option(0)
    dialog = app.find_dialog()
    rows = (("Audio device type:", asio.DEVICE_TYPE), ("Device:", asio.DRIVER_NAME),
            ("Sample rate:", "%d Hz" % rate), ("Audio buffer size:", "%d samples" % BUFFER_SIZE))
    origin, lines = read_dialog(app, dialog, [caption for caption, _ in rows])
    for caption, expected in rows:
        line, value = row_value(lines, caption)
        expect(ocr.close_to(value, expected) or value.startswith(expected),
               "the dialog's \"%s\" reads \"%s\" (expected \"%s\")" % (caption, value, expected))

    def are_device_types(texts):
        return len(texts) == len(DEVICE_TYPES) and all(ocr.close_to(t, e) for t, e in zip(texts, DEVICE_TYPES))

    # Beside the drivers, JUCE's list holds its own "<< none >>".
    def are_drivers(texts):
        drivers = [text for text in texts if text != "none"]
        return len(drivers) == 1 and ocr.close_to(drivers[0], asio.DRIVER_NAME)

    types = open_combo_list(app, origin, row_value(lines, "Audio device type:")[0], asio.DEVICE_TYPE,
                            are_device_types)
    expect(are_device_types(types), "the device types read %s, in this order" % (types,))
    devices = open_combo_list(app, origin, row_value(lines, "Device:")[0], asio.DRIVER_NAME.split()[0],
                              are_drivers)
    expect(are_drivers(devices), "the ASIO devices read %s: the test driver, and JUCE's \"<< none >>\"" % (devices,))
    app.close_dialog(dialog)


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
    """ASIOSTFloat32LSB at 44100 and 96000 Hz: tones show on the display, "Audio/MIDI Settings" lists the
    device types and the test driver, and the output is the input bit for bit after the reported latency."""
    prefix = make_prefix_with_driver(args, session)
    driver = asio.TestDriver(session, "float32-44100", "Float32LSB")
    run_pass_through(args, session, prefix, driver, 44100, display_checks=True, dialog_checks=True)
    driver = asio.TestDriver(session, "float32-96000", "Float32LSB")
    run_pass_through(args, session, prefix, driver, 96000)


def case_asio_int32(args, session):
    """ASIOSTInt32LSB (24-bit values in 32-bit words) at 48000 and 96000 Hz: tones show on the display,
    and the output is the input sample for sample after the reported latency."""
    prefix = make_prefix_with_driver(args, session)
    driver = asio.TestDriver(session, "int32-48000", "Int32LSB")
    run_pass_through(args, session, prefix, driver, 48000, display_checks=True)
    driver = asio.TestDriver(session, "int32-96000", "Int32LSB")
    run_pass_through(args, session, prefix, driver, 96000)


def case_asio_faults(args, session):
    """A driver whose init fails, and one that never calls bufferSwitch: the app keeps running with its
    window drawn, the driver is not left open, and the saved reference stays."""
    prefix = make_prefix_with_driver(args, session)
    for fault, what, last_words in (("init-fails", "a driver whose init fails", "init refused"),
                                    ("no-buffer-switch", "a driver that never calls bufferSwitch",
                                     "start 48000 %d" % BUFFER_SIZE)):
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
            app.wait_for_display("the tuner's drawing with %s" % what, 20)
            expect(app.is_running(), "the app keeps running with %s" % what)
            wait_until("JUCE to release the driver", lambda: driver.log_lines()[-1:] == ["released"], 30, 0.2)
            expect(app.is_running(), "the app has let go of the driver and runs on")
            app.quit()
        lines = driver.keep_log()
        expect("switching" not in lines, "the driver was never switching buffers")
        log("measured: JUCE created %s %d times" % (what, lines.count("created")))
        values = read_settings(settings_path(prefix))
        expect(reference_in_state(values["filterState"]) == 432.0, "the saved reference is still 432 Hz")
        setup = values.get("audioSetup")
        log("the saved device set-up after %s: %s" % (fault, getattr(setup, "attrib", setup)))


def case_asio_driver_removed(args, session):
    """The ASIO device of the saved set-up is gone from the registry at the next start: the app opens the
    default device instead, runs with its window drawn, and keeps the saved reference."""
    prefix = make_prefix_with_driver(args, session)
    driver = asio.TestDriver(session, "removed", "Float32LSB")
    write_settings(settings_path(prefix), {"audioSetup": asio.device_setup(48000, BUFFER_SIZE),
                                           "shouldMuteInput": "0", "filterState": state_for_reference(432.0)})
    with start_app(args, session) as app:
        driver.wait_for_log("switching")
        app.quit()
    saved = read_settings(settings_path(prefix))["audioSetup"]
    expect(saved.get("deviceType") == asio.DEVICE_TYPE and saved.get("audioOutputDeviceName") == asio.DRIVER_NAME,
           "the first start saved the test driver as its device: %s" % saved.attrib)

    asio.unregister_driver(prefix)
    loaded = driver.log_lines().count("created")
    with start_app(args, session) as app:
        app.wait_for_display("the tuner's drawing without its ASIO driver", 20)
        expect(app.is_running(), "the app runs without the ASIO driver it saved")
        app.choose_option(0)
        dialog = app.find_dialog()
        _, lines = read_dialog(app, dialog, ("Audio device type:", "Output:"))
        _, device_type = row_value(lines, "Audio device type:")
        expect(any(device_type.startswith(name) for name in DEVICE_TYPES[:-1]),
               "the settings dialog shows the default device type \"%s\" in place of ASIO" % device_type)
        _, output = row_value(lines, "Output:")
        expect(output and not output.startswith("none"), "it has opened the default output \"%s\"" % output)
        app.close_dialog(dialog)
        app.quit()
    expect(driver.log_lines().count("created") == loaded, "the removed driver was not loaded")

    values = read_settings(settings_path(prefix))
    log("the saved device set-up after the start without the driver: %s"
        % getattr(values.get("audioSetup"), "attrib", None))
    expect(reference_in_state(values["filterState"]) == 432.0, "the saved reference is still 432 Hz")


CASES = {
    "asio-interface": case_asio_interface,
    "asio-float32": case_asio_float32,
    "asio-int32": case_asio_int32,
    "asio-faults": case_asio_faults,
    "asio-driver-removed": case_asio_driver_removed,
}


def add_arguments(parser):
    parser.add_argument("--exe", help="the Windows build's Orvanta.exe")
    parser.add_argument("--driver", help="the test ASIO driver, orvanta-test-asio.dll")
    parser.add_argument("--interface-test", help="orvanta-asio-interface-test.exe")
    parser.add_argument("--geometry", type=geometry.load, help="display-geometry.json from the native build")


if __name__ == "__main__":
    wine.run_cases(CASES, __doc__, add_arguments, required=("exe", "driver", "interface_test", "geometry"))
