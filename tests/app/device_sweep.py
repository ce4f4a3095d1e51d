#!/usr/bin/env python3
"""End-to-end cases of the devices a user's machine lists, on the machine's own
ALSA configuration: its fragments in /etc/alsa/conf.d (pipewire-alsa's makes
PipeWire ALSA's default device; libasound2-plugins' add devices of JACK,
PulseAudio, OSS, rate converters and channel mixers) are read as the user's
programs read them.

A studio machine (a JACK server, ALSA's default routed to a PipeWire that is
not running) opens JACK with no saved device. The sweeps open every device
each device type lists, once as the input and once as the output, with no
sound server, with a JACK server, and with a PipeWire and WirePlumber; each
must end one way or another with the app up, and SIGTERM or the close button
must end the app with status 0 and the settings saved. Two cases choose
devices in "Audio Settings..." instead, as a person does: ALSA's "jack", and
one that fails to open.

    device_sweep.py --list
    device_sweep.py --app PATH --tone-client PATH --geometry JSON --output DIR CASE

Exit status: 0 passed, 1 failed.
"""

import os
import signal
import sys
import time
import xml.etree.ElementTree as ElementTree

from harness import alsa, cases, geometry, pipewire
from harness.app import App, INPUT_PORT, WINDOW_TITLE, play_and_look, read_settings, write_settings
from harness.checks import expect, expect_colour, log, wait_for_value
from harness.settings import jack_device_setup, reference_in_state, state_for_reference
from harness.settings_dialog import INPUT_ROW, OUTPUT_ROW, TYPE_ROW, SettingsDialog

# How long the app may take to end after a quit request, whatever its device does.
QUIT_SECONDS = 5
# A device that opens but never runs is given up after this long, before the
# window shows; a window later than that says the device did not run.
NEVER_RUNS_SECONDS = 5
# How long an opened device is watched before the app is asked to quit: a
# device whose callbacks are at fault has met them by then.
WATCH_SECONDS = 1.5
REFERENCE_HZ = 432.0
# The tone fed to the app: 25 cents sharp of the stored reference, where the
# ball shows in its own colour.
TONE_CENTS = 25.0
TONE_HZ = REFERENCE_HZ * 2.0 ** (TONE_CENTS / 1200.0)
OUTPUT_PORT = "Orvanta:out_1"


def start_app(args, session):
    return App(session, args.app, args.geometry)


def unmuted(setup=None):
    """Settings with the input unmuted, a stored reference and, given one, a device set-up."""
    values = {"shouldMuteInput": "0", "filterState": state_for_reference(REFERENCE_HZ)}
    if setup is not None:
        values["audioSetup"] = setup
    return values


# How a sweep opens a device: (its name in the log, as the input, as the output).
AS_INPUT = ("input", True, False)
AS_OUTPUT = ("output", False, True)
# Both at once, as the settings dialog sets a device: the processor then has
# the device's output channels as well as its inputs to fill, so it reads
# every input channel the device gives.
AS_BOTH = ("input and output", True, True)


def device_setup(device_type, name, as_input, as_output):
    """A saved set-up naming one device, as the input, the output or both, and nothing else."""
    return ElementTree.Element("DEVICESETUP", deviceType=device_type,
                               audioInputDeviceName=name if as_input else "",
                               audioOutputDeviceName=name if as_output else "")


def app_jack_ports(session):
    """The JACK ports the app holds: its own client's, and the clients ALSA's "jack" device makes for it."""
    if session.jack is None:
        return []
    return sorted(port for port in session.jack_ports()
                  if not port.startswith(("system:", "orvanta-tone:")))


def audio_thread_runs(app):
    """True while JUCE's ALSA device runs in the app: its thread ("JUCE ALSA")
    lives from the device's start to its close, and a device that never
    starts is closed before the window shows."""
    tasks = "/proc/%d/task" % app.process.pid
    for task in os.listdir(tasks):
        try:
            with open(os.path.join(tasks, task, "comm")) as f:
                if f.read().startswith("JUCE ALSA"):
                    return True
        except OSError:
            pass
    return False


def on_jack_alone(ports):
    """True when the app's ports are its own JACK client's, both of the ones
    a tone plays into and is read from among them, and none is a client of
    ALSA's "jack" device."""
    return {INPUT_PORT, OUTPUT_PORT} <= set(ports) and all(port.startswith("Orvanta:") for port in ports)


def expect_settings_saved(session, what, setup=None):
    """The file holds the unmuted input, the stored reference and, given one, the set-up as it was written."""
    settings = read_settings(session)
    expect(settings.get("shouldMuteInput") == "0" and "filterState" in settings
           and reference_in_state(settings["filterState"]) == REFERENCE_HZ,
           "%s: the input mute and the reference are saved" % what)
    if setup is not None:
        saved = settings.get("audioSetup")
        # A device that opened is saved with its rate and block size too.
        keys = ("deviceType", "audioInputDeviceName", "audioOutputDeviceName")
        expect(isinstance(saved, ElementTree.Element) and all(saved.get(k, "") == setup.get(k) for k in keys),
               "%s: the chosen device is kept (%s)" % (what, saved.attrib if saved is not None else None))


def tone_ball(app):
    """Where the ball shows the tone, and its colour."""
    return app.display.ball_centre(TONE_CENTS), app.display.ball_colour(TONE_CENTS)


def expect_ball_for_tone(args, app, label, port):
    """The tone played into port shows the ball at +25 cents of the stored
    reference: the device's input reaches the tuner."""
    point, colour = tone_ball(app)
    shot = play_and_look(app, args.tone_client, TONE_HZ, label, point, colour, 28, timeout=15, port=port)
    expect_colour("the ball for a tone fed to %s" % port, app.probe(shot, point), colour, 28)
    app.stop_tone()


# =============================================================================
# A studio machine: JACK, and ALSA's default on a PipeWire that is not running.

def case_studio_start(args, session):
    """With a JACK server and ALSA's default failing, an unmuted start with no saved set-up and one with
    an empty "audioSetup" open JACK (Orvanta:in_1, Orvanta:out_1), which hears a tone; the close
    button and SIGTERM end it with status 0, and the next start opens JACK again."""
    session.alsa.use_machine_config()
    session.start_jack()
    # Each start ends by the close button (None) or the signal named.
    starts = (("no saved set-up", unmuted(), None),
              ("an empty audioSetup", unmuted(""), signal.SIGTERM),
              ("the next start", None, None))
    for what, values, by_signal in starts:
        if values is not None:
            write_settings(session, values)
        with start_app(args, session) as app:
            ports = wait_for_value(lambda: app_jack_ports(session), lambda p: INPUT_PORT in p, 15, 0.1)
            expect(on_jack_alone(ports), "%s opens JACK, on the app's own ports alone (%s)" % (what, ports))
            expect_ball_for_tone(args, app, what.replace(" ", "-"), INPUT_PORT)
            ports = app_jack_ports(session)
            expect(on_jack_alone(ports), "%s: still on JACK alone (%s)" % (what, ports))
            app.quit(QUIT_SECONDS, what, by_signal)
        expect_settings_saved(session, what)


# =============================================================================
# The sweeps.

class Feeder:
    """What a sweep can feed each device's input with: the tone client on the
    JACK port the device makes, or on PipeWire's source through PipeWire's
    libjack; nothing where nothing reaches the device."""

    def __init__(self, args, session):
        self.args = args
        self.session = session

    def jack_port(self, device_type, device_id, app):
        """The JACK input port the open device takes its input from, if it is on JACK."""
        if self.session.jack is None:
            return None
        if device_type == "JACK":
            return INPUT_PORT
        if device_id == "jack":
            # ALSA's JACK plugin makes a client of its own for a capture
            # stream, with ports named in_000 and on.
            inputs = wait_for_value(lambda: [p for p in app_jack_ports(self.session) if p.endswith(":in_000")],
                                    bool, 5, 0.1)
            return inputs[0] if inputs else None
        return None

    def feeds_pipewire(self, device_id):
        return self.session.pipewire is not None and device_id in ("pipewire", "default")

    def expect_input_reaches_tuner(self, app, device_type, device_id, label):
        """Feeds the device's input where something can, and checks the tuner hears it.
        Returns what was fed, or None."""
        port = self.jack_port(device_type, device_id, app)
        if port is not None:
            expect_ball_for_tone(self.args, app, label, port)
            return port
        if self.feeds_pipewire(device_id):
            # The tone client alone goes through PipeWire's libjack, as under pw-jack.
            self.session.jack_on_pipewire = True
            try:
                expect_ball_for_tone(self.args, app, label, pipewire.SOURCE_INPUT)
            finally:
                self.session.jack_on_pipewire = False
            return "the tone client on " + pipewire.SOURCE_INPUT
        return None


def sweep_devices(session, types, needed):
    """Every device each of the types lists: ALSA's, as the app names them,
    among them the needed ones of its plugins, and JACK's system ports when a
    JACK server runs."""
    devices = []
    if "ALSA" in types:
        listed = alsa.listed_devices(session, sys.executable)
        alsa.expect_listed(listed, needed)
        devices += [("ALSA", device_id, name, as_input, as_output)
                    for device_id, name, as_input, as_output in listed]
    if "JACK" in types and session.jack is not None:
        devices.append(("JACK", "system", "system", True, True))
    return devices


def sweep(args, session, types=("ALSA", "JACK"), ways=(AS_INPUT, AS_OUTPUT), needed=()):
    """Opens each listed device in each of the ways (as the input, the output, both) through the settings file,
    and checks how it ends: the window shows, the app stays up, a fed input reaches the tuner; the
    app then ends with status 0 by SIGTERM or its close button, in turn, with the settings saved. The
    needed devices of ALSA's plugins must be among those listed."""
    feeder = Feeder(args, session)
    devices = sweep_devices(session, types, needed)
    log("the devices listed: %s" % ", ".join("%s %s (%s)" % (t, i, n) for t, i, n, _, _ in devices))
    endings = []
    turn = 0
    for device_type, device_id, name, can_input, can_output in devices:
        for direction, as_input, as_output in ways:
            if (as_input and not can_input) or (as_output and not can_output):
                continue
            what = "%s %s as the %s" % (device_type, device_id, direction)
            setup = device_setup(device_type, name, as_input, as_output)
            write_settings(session, unmuted(setup))
            started = time.monotonic()
            with start_app(args, session) as app:
                shown = time.monotonic() - started
                time.sleep(WATCH_SECONDS)
                expect(app.is_running(), "%s: the app is up %.1f s after its window showed" % (what, WATCH_SECONDS))
                label = "%s-%s" % (device_id, direction.replace(" ", "-"))
                fed = feeder.expect_input_reaches_tuner(app, device_type, device_id, label) if as_input else None
                ports = app_jack_ports(session)
                runs = audio_thread_runs(app) if device_type == "ALSA" else bool(ports)
                expect(fed is None or runs, "%s: a device the tuner hears runs" % what)
                if fed is not None:
                    ending = "runs, fed by %s" % fed
                elif runs:
                    # This device, or the default one standing in for it: from
                    # outside, the app's audio thread looks the same.
                    ending = "an ALSA device runs, with nothing to feed it" if device_type == "ALSA" \
                        else "runs, with nothing to feed it"
                elif shown > NEVER_RUNS_SECONDS:
                    ending = "opened but never ran (window after %.1f s)" % shown
                else:
                    ending = "failed to open"
                    # What stands in is the default device of another type: with a server, JACK's own.
                    if session.jack is not None:
                        expect(on_jack_alone(ports), "%s: JACK stands in for it (%s)" % (what, ports))
                if ports:
                    ending += "; on JACK as %s" % ", ".join(ports)
                by_signal = (signal.SIGTERM, None)[turn % 2]
                turn += 1
                app.quit(QUIT_SECONDS, what, by_signal)
            expect_settings_saved(session, what, setup)
            how = signal.Signals(by_signal).name if by_signal else "the close button"
            endings.append("%s: %s; ended by %s" % (what, ending, how))
    log("the sweep's endings:\n  " + "\n  ".join(endings))


def case_sweep_no_server(args, session):
    """No sound server runs: every listed device opens or fails cleanly."""
    session.alsa.use_machine_config()
    sweep(args, session)


def case_sweep_jack(args, session):
    """A JACK server runs: ALSA's "jack" device and JACK's own run and hear a tone, as the input alone and
    as the input and output at once; the rest open or fail cleanly."""
    session.alsa.use_machine_config()
    session.start_jack()
    sweep(args, session, ways=(AS_INPUT, AS_OUTPUT, AS_BOTH), needed=("jack",))


def case_sweep_pipewire(args, session):
    """A PipeWire with WirePlumber runs: ALSA's "pipewire" and default devices run and hear a tone played
    into PipeWire; the rest open or fail cleanly."""
    session.alsa.use_machine_config()
    session.start_pipewire()
    # The app meets PipeWire through ALSA, not through PipeWire's libjack.
    session.jack_on_pipewire = False
    sweep(args, session, needed=("pipewire",))


def case_sweep_alsa_plugins(args, session):
    """ALSA's devices alone, all of them its plugins' on a machine without a sound card, with a JACK
    server: for a build with AddressSanitizer (tools/sanitize.sh), where a read through a bad channel
    pointer ends the app with a report and a status that is not 0."""
    session.alsa.use_machine_config()
    session.start_jack()
    sweep(args, session, ("ALSA",), (AS_INPUT, AS_OUTPUT, AS_BOTH), needed=("jack", "pulse"))


# =============================================================================
# Devices chosen in "Audio Settings...", as a person picks them.

def alsa_device_name(session, device_id):
    """The name the dialog's lists show for one of ALSA's devices."""
    listed = alsa.listed_devices(session, sys.executable)
    alsa.expect_listed(listed, (device_id,))
    return next(name for listed_id, name, _, _ in listed if listed_id == device_id)


def choose_alsa_device(dialog, name, label, with_type=True):
    """The "ALSA" type (unless it is chosen already), then the device named as its output and its input."""
    if with_type:
        dialog.choose(TYPE_ROW, "ALSA", label + "-type")
    dialog.choose(OUTPUT_ROW, name, label + "-output")
    dialog.choose(INPUT_ROW, name, label + "-input")


def expect_alsa_jack_heard(args, session, app, label):
    """ALSA's "jack" device runs in the app and hears a tone fed to the capture port it makes."""
    fed = Feeder(args, session).expect_input_reaches_tuner(app, "ALSA", "jack", label)
    expect(fed is not None, "%s: ALSA's jack device makes a JACK port to feed" % label)
    expect(app.is_running() and audio_thread_runs(app), "%s: ALSA's jack device runs in the app" % label)


def expect_back_on_jack(args, session, app, label):
    """The dialog's "JACK" type opens the server's ports again, which hear a tone once the dialog is closed."""
    with SettingsDialog(app) as dialog:
        dialog.choose(TYPE_ROW, "JACK", label + "-jack")
    ports = wait_for_value(lambda: app_jack_ports(session), on_jack_alone, 15, 0.1)
    expect(on_jack_alone(ports), "%s: the dialog's JACK type opens JACK again (%s)" % (label, ports))
    expect_ball_for_tone(args, app, label + "-on-jack", INPUT_PORT)


def expect_on_jack_at_start(session):
    ports = wait_for_value(lambda: app_jack_ports(session), on_jack_alone, 15, 0.1)
    expect(on_jack_alone(ports), "the saved JACK set-up opens JACK (%s)" % ports)


def through_dialog_and_back_to_jack(args, session, what, choose):
    """Starts the app unmuted on a saved JACK set-up, with a JACK server and the machine's own ALSA
    configuration; choose(app) then picks devices in the dialog, and the dialog's JACK type opens
    JACK again, last; the close button ends the app with status 0 and JACK saved."""
    session.alsa.use_machine_config()
    session.start_jack()
    write_settings(session, unmuted(jack_device_setup()))
    with start_app(args, session) as app:
        expect_on_jack_at_start(session)
        choose(app)
        expect_back_on_jack(args, session, app, "after-alsa-jack")
        app.quit(QUIT_SECONDS, "%s, then JACK, chosen in the dialog" % what)
    expect_settings_saved(session, "JACK chosen last", device_setup("JACK", "system", True, True))


def case_dialog_alsa_jack(args, session):
    """With a JACK server, the dialog chooses ALSA's "jack" device as the input and the output: it runs and
    hears a tone fed to its own JACK ports, the app stays up, the dialog then chooses JACK again, and
    the close button ends the app with status 0 and JACK saved."""
    def choose(app):
        name = alsa_device_name(session, "jack")
        # The dialog covers the display: the tone is looked for once it is closed.
        with SettingsDialog(app) as dialog:
            choose_alsa_device(dialog, name, "alsa-jack")
        expect_alsa_jack_heard(args, session, app, "alsa-jack")

    through_dialog_and_back_to_jack(args, session, "ALSA's jack", choose)


def case_dialog_fails_to_open(args, session):
    """With a JACK server and no PulseAudio, the dialog chooses ALSA's "pulse" device, which fails to open:
    the app stays up, its window shows, and the dialog then chooses ALSA's "jack", then JACK, each of
    which runs and hears a tone."""
    def choose(app):
        name, jack_name = alsa_device_name(session, "pulse"), alsa_device_name(session, "jack")
        with SettingsDialog(app) as dialog:
            choose_alsa_device(dialog, name, "pulse")
            dialog.dismiss_open_error()
            # JUCE closes a device that fails to open, and ALSA's thread with it.
            runs = wait_for_value(lambda: audio_thread_runs(app), lambda runs: not runs, 5, 0.1)
            expect(not runs, "no ALSA device runs once ALSA's pulse failed to open")
            expect(app.is_running(), "the app is up after ALSA's pulse failed to open")
            expect(app.window in app.x.find_windows(WINDOW_TITLE), "the app's window shows")
            choose_alsa_device(dialog, jack_name, "after-pulse", with_type=False)
        expect_alsa_jack_heard(args, session, app, "after-pulse")

    through_dialog_and_back_to_jack(args, session, "ALSA's pulse, then its jack", choose)


CASES = {
    "studio-start": case_studio_start,
    "sweep-no-server": case_sweep_no_server,
    "sweep-jack": case_sweep_jack,
    "sweep-pipewire": case_sweep_pipewire,
    "sweep-alsa-plugins": case_sweep_alsa_plugins,
    "dialog-alsa-jack": case_dialog_alsa_jack,
    "dialog-fails-to-open": case_dialog_fails_to_open,
}


def listed(args, name):
    # The plugins' sweep is sweep-jack's ALSA half, run again by tools/sanitize.sh on its build.
    return name != "sweep-alsa-plugins"


def add_arguments(parser):
    parser.add_argument("--app", help="the standalone application's binary")
    parser.add_argument("--tone-client", help="the JACK tone client's binary")
    parser.add_argument("--geometry", type=geometry.load, help="display-geometry.json from the build")


if __name__ == "__main__":
    cases.run(CASES, __doc__, add_arguments=add_arguments, required=("app", "tone_client", "geometry"), listed=listed)
