#!/usr/bin/env python3
"""End-to-end cases of the Orvanta application: the audio servers of a Linux
desktop: a JACK server that goes away, PipeWire through ALSA's default device
and as a JACK server, devices that fail, set-ups that name nothing usable, and
the app's CPU share, measured.

Each drives the real binary as a person would (app_steps.py).

    app_audio.py --list
    app_audio.py --app PATH --tone-client PATH --geometry JSON --identity JSON --output DIR CASE

Exit status: 0 passed, 1 failed, 77 skipped.
"""

import math
import signal
import time
import xml.etree.ElementTree as ElementTree

from harness import cpu, pipewire
from harness.app import TONE_AMPLITUDE, play_and_look, read_settings, write_settings
from harness.checks import expect, expect_colour, expect_not_colour, log, wait_until
from harness.images import colour_distance, hex_colour, mix
from harness.settings import jack_device_setup, reference_in_state, state_for_reference
from harness.settings_dialog import OUTPUT_ROW, SettingsDialog
from harness.wav import strongest_tone

import app_steps
from app_steps import (DEFAULT_DEVICE_SETUP, QUIT_SECONDS, ball_at, expect_alive, expect_saved_setup, green,
                       look_until, start_app, wait_for_jack_ports)


def reopen_jack_through_dialog(app):
    """Options > Audio Settings..., then the output list: "<< none >>" and back to "system"; each choice
    opens the device again, as a person picking a device in the dialog would."""
    with SettingsDialog(app) as dialog:
        # The output list opens on the chosen item, "system", with "<< none >>" below it.
        for label, key in (("no-output", "Down"), ("system-output", "Up")):
            x, y = dialog.row_box(OUTPUT_ROW, label)
            before = app.x.top_levels()
            app.click(x, y)
            _, menu = app.x.wait_for_popup(before, "the output list")
            app.x.key(key, "Return")
            wait_until("the output list to close", lambda: not (app.x.top_levels() & menu), 10, 0.05)
            app.session.screenshot(label)


def case_jack_gone(args, session):
    """The JACK server is killed under the running app: it keeps running and responding, and after a new
    server with the same name is up, the device is opened again from the settings dialog and follows a tone."""
    session.start_jack()
    write_settings(session, {"audioSetup": jack_device_setup(), "shouldMuteInput": "0"})
    with start_app(args, session) as app:
        centre, grab = ball_at(app, 0), app.display.reference_grab()
        shot = play_and_look(app, args.tone_client, 440.0, "before", centre, green(app), 24)
        expect_colour("the ball for 440 Hz before the server goes", app.probe(shot, centre), green(app), 24)

        session.kill_jack()
        log("the JACK server is killed")
        # The tone client loses its server as well.
        app.tone.lost()
        app.tone = None
        # The app's loss of its server shows in nothing that can be waited
        # for; the check is that it is still running a while later.
        time.sleep(2.0)
        expect_alive(app, "after its audio server went away")

        # The window still answers: the reference control follows a drag there and back.
        before = app.reference_control(session.screenshot("server-gone"))
        app.drag_editor(grab[0], grab[1], -20)
        after = session.look_until_steady("dragged-without-server", app.reference_control, before, 5)
        expect(not app.reference_control(after).same_as(before), "the reference control follows a drag")
        app.drag_editor(grab[0], grab[1], 20)
        back = look_until(app, "dragged-back", lambda shot: app.reference_control(shot).same_as(before), 5)
        expect(app.reference_control(back).same_as(before), "dragging back shows 440 again")

        session.start_jack()
        log("a new JACK server is up")
        # As above: nothing to wait for, the check is that the app survives
        # a new server coming up under its old name.
        time.sleep(1.0)
        expect_alive(app, "after a new server came up")
        log("the app %s reconnected by itself" % ("has" if "Orvanta:in_1" in session.jack_ports() else "has not"))
        reopen_jack_through_dialog(app)
        wait_until("Orvanta's ports on the new server", lambda: "Orvanta:in_1" in session.jack_ports(), 10, 0.1)
        shot = play_and_look(app, args.tone_client, 440.0, "after", centre, green(app), 24)
        expect_colour("the ball for 440 Hz on the new server", app.probe(shot, centre), green(app), 24)

        app.stop_tone()
        app.quit()


def use_pipewire(session, with_session_manager=True):
    """Starts the case's PipeWire, makes it ALSA's default device as
    pipewire-alsa does, and puts the case's JACK programs on it."""
    server = session.start_pipewire(with_session_manager)
    session.alsa.set_default("pipewire")
    return server


def wait_for_streams_linked(server, what):
    """Waits until WirePlumber has linked the app's ALSA streams: the virtual source
    into the capture stream, the playback stream into the null sink."""
    def linked():
        links = server.links()
        return (any(out.startswith(pipewire.SOURCE + ":") for out, _ in links)
                and any(into.startswith(pipewire.SINK + ":") for _, into in links))
    wait_until("the app's streams linked to PipeWire's source and sink (%s)" % what, linked, 15, 0.1, log_time=True)
    log("ok: the app's streams are linked: %s" % server.links())


def expect_tuner_follows_pipewire(args, app, label):
    """A 440 Hz tone played into PipeWire's source shows "A" in green, and what reaches
    PipeWire's sink is that tone: the app's output carries its input."""
    centre = ball_at(app, 0)
    shot = play_and_look(app, args.tone_client, 440.0, label, centre, green(app), 24, timeout=15,
                         port=pipewire.SOURCE_INPUT)
    expect_colour("the ball for 440 Hz played into PipeWire (%s)" % label, app.probe(shot, centre), green(app), 24)
    rate, samples = pipewire.record(app.session, pipewire.SINK_MONITOR, 2, label)
    frequency, rms = strongest_tone(samples[rate // 4:], rate)
    expected_rms = TONE_AMPLITUDE / math.sqrt(2.0)
    expect(abs(frequency - 440.0) < 1.0 and abs(rms - expected_rms) < 0.1 * expected_rms,
           "PipeWire's sink carries the tone (%s): %.2f Hz at RMS %.3f (the tone's %.3f)"
           % (label, frequency, rms, expected_rms))
    app.stop_tone()


def case_pipewire_alsa(args, session):
    """The app through ALSA's default device, which pipewire-alsa routes to a PipeWire with WirePlumber:
    a 440 Hz tone played into PipeWire shows "A" in green, the output carries it, and SIGTERM saves."""
    server = use_pipewire(session)
    write_settings(session, {"shouldMuteInput": "0", "filterState": state_for_reference(432.0)})
    with start_app(args, session) as app:
        wait_for_streams_linked(server, "ALSA's default device")
        # Against 432 the tone is far off; a reset brings the reference back to 440.
        app.choose_option(1)
        expect_tuner_follows_pipewire(args, app, "alsa-440Hz")
        app.quit(QUIT_SECONDS, by_signal=signal.SIGTERM)
    settings = read_settings(session)
    expect(reference_in_state(settings["filterState"]) == 440.0, "the reference is saved")
    expect_saved_setup(session, "ALSA's default device", DEFAULT_DEVICE_SETUP)


def case_pipewire_jack(args, session):
    """The app as a JACK client of PipeWire (pw-jack), on PipeWire's source and sink: a 440 Hz tone
    shows "A" in green and the output carries it."""
    use_pipewire(session)
    setup = ElementTree.Element("DEVICESETUP", deviceType="JACK", audioInputDeviceName=pipewire.SOURCE,
                                audioOutputDeviceName=pipewire.SINK)
    write_settings(session, {"audioSetup": setup, "shouldMuteInput": "0"})
    with start_app(args, session) as app:
        wait_for_jack_ports(session, "as a JACK client of PipeWire")
        expect_tuner_follows_pipewire(args, app, "jack-440Hz")
        app.quit(QUIT_SECONDS)
    expect_saved_setup(session, "JACK on PipeWire", {"deviceType": "JACK"})


def quit_keeps_settings(args, session, how, stored=None, device_fails=None):
    """Starts the app on a failing device, with a stored reference of 432 and no stored position;
    a reset forgets the 432, so only the quit can put a reference back into the file. SIGTERM or
    the close button then ends it with status 0 in time, and the file holds the reference, the
    window's position and the device set-up. stored is more for the settings file, and
    device_fails(), if given, makes the device fail under the running app."""
    write_settings(session, dict(stored or {}, filterState=state_for_reference(432.0), shouldMuteInput="0"))
    started = time.monotonic()
    with start_app(args, session) as app:
        log("measured: the window opened %.1f s after the start (%s)" % (time.monotonic() - started, how))
        if device_fails is not None:
            device_fails(app)
        app.choose_option(1)
        wait_until("filterState to leave the settings file",
                   lambda: "filterState" not in read_settings(session), 8, 0.1)
        position = app.geometry()[:2]
        asked = time.monotonic()
        app.quit(QUIT_SECONDS, by_signal=signal.SIGTERM if how == "SIGTERM" else None)
        log("measured: the app ended %.2f s after %s" % (time.monotonic() - asked, how))
    settings = read_settings(session)
    expect("filterState" in settings and reference_in_state(settings["filterState"]) == 440.0,
           "%s: the reference is saved" % how)
    saved_position = (int(settings.get("windowX", -1)), int(settings.get("windowY", -1)))
    # The window's frame is the window manager's; without one the two agree.
    expect(saved_position == position, "%s: the window position %s is saved (%s)" % (how, position, saved_position))
    expect("audioSetup" in settings and settings.get("shouldMuteInput") == "0",
           "%s: the audio settings are saved" % how)


def case_device_never_runs(args, session):
    """ALSA's default device opens but never runs (PipeWire without WirePlumber, which never schedules
    the app's streams): SIGTERM and the close button end the app with status 0 and the settings saved;
    the next start, on a PipeWire with WirePlumber, plays through it."""
    use_pipewire(session, with_session_manager=False)
    for how in ("SIGTERM", "the close button"):
        quit_keeps_settings(args, session, how)
    session.stop_pipewire()

    server = use_pipewire(session)
    with start_app(args, session) as app:
        wait_for_streams_linked(server, "the next start, with WirePlumber")
        expect_tuner_follows_pipewire(args, app, "next-start-440Hz")
        app.quit(QUIT_SECONDS)


def case_device_fails_to_open(args, session):
    """ALSA's default device fails to open (PipeWire's, with no PipeWire running): SIGTERM and the close
    button end the app with status 0 and the settings saved; the next start, with a JACK server up,
    opens JACK."""
    session.alsa.set_default("pipewire")
    for how in ("SIGTERM", "the close button"):
        quit_keeps_settings(args, session, how)
    # No device opened, so none is saved in place of the default device.
    expect_saved_setup(session, "a default device that did not open", DEFAULT_DEVICE_SETUP)

    session.start_jack()
    with start_app(args, session) as app:
        wait_for_jack_ports(session, "the next start, with a JACK server")
        app.quit(QUIT_SECONDS)


def case_jack_gone_quit(args, session):
    """The JACK server is killed under the running app: SIGTERM and the close button end it with status
    0 and the settings saved; the next start, with a new server up, opens JACK again."""
    def kill_server(app):
        wait_for_jack_ports(session, "before the server is killed")
        session.kill_jack()
        log("the JACK server is killed")
        # The app's loss of its server shows in nothing that can be waited for.
        time.sleep(1.0)
        expect_alive(app, "after its audio server went away")

    for how in ("SIGTERM", "the close button"):
        session.start_jack()
        quit_keeps_settings(args, session, how, {"audioSetup": jack_device_setup()}, kill_server)
        expect_saved_setup(session, how, {"deviceType": "JACK"})

    session.start_jack()
    with start_app(args, session) as app:
        wait_for_jack_ports(session, "the next start, with a new server")
        app.quit(QUIT_SECONDS)


# "audioSetup" values that name nothing usable, as a settings file may hold them.
UNUSABLE_SETUPS = [
    ("an empty value", ""),
    ("not XML", "<<<"),
    ("another element", ElementTree.Element("SOMETHING", deviceType="JACK")),
    ("a set-up naming no device", ElementTree.Element("DEVICESETUP", deviceType="ALSA", audioOutputDeviceName="",
                                                      audioInputDeviceName="")),
    ("devices that do not exist", ElementTree.Element("DEVICESETUP", deviceType="ALSA",
                                                      audioOutputDeviceName="hw:7,0", audioInputDeviceName="hw:7,0")),
    ("ALSA's default device by name", ElementTree.Element("DEVICESETUP", deviceType="ALSA",
                                                          audioOutputDeviceName="default",
                                                          audioInputDeviceName="default")),
]


def case_unusable_setup(args, session):
    """With ALSA's default device failing to open and a JACK server up, no form of an unusable
    "audioSetup" keeps the app from opening JACK. The fallback's own table of forms and machines
    is the unit test AudioDeviceFallback."""
    session.alsa.set_default("pipewire")
    session.start_jack()
    for label, value in UNUSABLE_SETUPS:
        log("-- %s" % label)
        write_settings(session, {"audioSetup": value, "shouldMuteInput": "1"})
        with start_app(args, session) as app:
            wait_for_jack_ports(session, "with %s" % label)
            app.quit(QUIT_SECONDS, what=label)


def measure_cpu(app, seconds):
    """The app's CpuShare over the next `seconds`, and the tone client's if it plays."""
    # The main thread runs the message loop and paints; JUCE's timer thread
    # wakes it for every timer; the rest are the JACK client's.
    shares = [cpu.CpuShare(app.process.pid, parts=("JUCE Timer",), main="message thread",
                           rest="JACK and other threads")]
    if app.tone is not None:
        shares.append(cpu.CpuShare(app.tone.process.pid))
    return cpu.measure(shares, seconds)


def case_cpu_idle_live(args, session):
    """Logs the app's CPU share with nothing to hear and with a steady 440 Hz tone, 20 s each.

    A measurement, run by tools/bench.sh and not a CTest test: other work on the machine moves
    the figures. What is checked is that each measurement saw the display in the state it names."""
    session.start_jack()
    write_settings(session, {"audioSetup": jack_device_setup(), "shouldMuteInput": "0"})
    with start_app(args, session) as app:
        expect(not app.notice_shown(), "the input is live")
        centre = ball_at(app, 0)

        # Nothing heard since the start, so the hold has long run out.
        idle, = measure_cpu(app, 20.0)
        shot = session.screenshot("cpu-idle")
        expect_not_colour("the gauge centre after the idle measurement", app.probe(shot, centre), green(app), 40)
        log("measured: cpu idle %s over 20 s (no pitch, hold faded)" % idle)

        play_and_look(app, args.tone_client, 440.0, "cpu-live-start", centre, green(app), 24)
        live, tone = measure_cpu(app, 20.0)
        shot = session.screenshot("cpu-live-end")
        # On a loaded machine the reading may wander a few cents, which tints
        # the ball towards amber; it is still there, in a colour of the tone.
        ball = app.probe(shot, centre)
        nearest = min(colour_distance(ball, mix(green(app), app.display["tuneAmber"], p / 20.0)) for p in range(21))
        expect(nearest <= 24, "the ball at the top of the gauge after the live measurement is %s, "
               "between green and amber" % hex_colour(ball))
        log("measured: cpu live %s over 20 s (steady 440 Hz)" % live)
        # What any JACK client costs at this server's period, for comparison.
        log("measured: cpu of the tone client, a JACK client that only plays the tone, %.2f %% meanwhile" % tone.total)

        app.stop_tone()
        app.quit()


CASES = {
    "jack-gone": case_jack_gone,
    "pipewire-alsa": case_pipewire_alsa,
    "pipewire-jack": case_pipewire_jack,
    "device-never-runs": case_device_never_runs,
    "device-fails-to-open": case_device_fails_to_open,
    "jack-gone-quit": case_jack_gone_quit,
    "unusable-setup": case_unusable_setup,
    "cpu-idle-live": case_cpu_idle_live,
}


# Cases that measure rather than check: --list leaves them out, so CTest does
# not run them, and tools/bench.sh runs them by name.
MEASUREMENTS = ("cpu-idle-live",)


if __name__ == "__main__":
    app_steps.run(CASES, __doc__, MEASUREMENTS)
