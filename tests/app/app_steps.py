"""What the end-to-end cases of the application share: how they start it, look at
its display, read what it saved, and their command line.

Each case drives the real binary as a person would: on its own Xvfb display,
with its own JACK dummy server and its own HOME, clicking and typing with
xdotool and looking at the screen. Every wait is bounded, and every process a
case starts is ended by its PID. The scripts beside this module hold the
cases, one theme each; Python finds this module beside them.
"""

import math
import xml.etree.ElementTree as ElementTree

from harness import cases, geometry, identity
from harness.app import App, read_settings
from harness.checks import expect, log, wait_until
from harness.settings_dialog import MUTE_ROW, SettingsDialog


def start_app(args, session):
    return App(session, args.app, args.geometry)


def look_until(app, label, condition, timeout=10.0):
    """Screenshots until condition holds on two looks in a row, or timeout seconds
    pass; keeps the last look and returns it."""
    return app.session.look_until(label, condition, timeout)


def ball_at(app, cents):
    return app.display.ball_centre(cents)


def green(app):
    return app.display["tuneGreen"]


def sharp_by(frequency, cents):
    return frequency * math.pow(2.0, cents / 1200.0)


def expect_alive(app, what):
    expect(app.is_running(), "the app is still running %s" % what)


def unmute_through_dialog(app):
    """Options > Audio Settings..., then a click on "Mute audio input", then Escape."""
    with SettingsDialog(app) as dialog:
        dialog.click_row(MUTE_ROW, "settings-dialog")
        wait_until("the notice strip to go", lambda: not app.notice_shown(), 5, 0.05)


# Words in what libjack writes when it finds no server; none of it may reach the terminal.
LIBJACK_WORDS = ["jack", "server", "shm", "socket"]


def expect_quiet(session, what):
    path = [p for p in session.logs if p.endswith("-app.log")][-1]
    with open(path, errors="replace") as f:
        text = f.read()
    noisy = [line for line in text.splitlines() if any(word in line.lower() for word in LIBJACK_WORDS)]
    expect(not noisy, "%s: nothing from libjack on the terminal (%r)" % (what, noisy))
    log("the app printed %d bytes in all%s" % (len(text), (": %r" % text[-400:]) if text else ""))


def look_at_audio_settings(app, label):
    """Options > Audio Settings... (which scans the device types again), a screenshot, then Escape."""
    app.choose_option(0)
    dialog = app.find_dialog()
    app.settled_geometry(dialog)
    app.session.screenshot(label)
    app.close_dialog(dialog)


# The "audioSetup" the wrapper saves for a default device it was not told to
# keep: the next start opens the default device again.
DEFAULT_DEVICE_SETUP = ""


def expect_saved_setup(session, what, expected):
    """Checks the saved "audioSetup": DEFAULT_DEVICE_SETUP, or a DEVICESETUP element
    with each attribute of the dict expected at its value."""
    setup = read_settings(session).get("audioSetup")
    shown = setup.attrib if isinstance(setup, ElementTree.Element) else repr(setup)
    if isinstance(expected, dict):
        expect(isinstance(setup, ElementTree.Element) and setup.tag == "DEVICESETUP"
               and all(setup.get(name) == value for name, value in expected.items()),
               "%s: the saved set-up is a device set-up with %s (%s)" % (what, expected, shown))
    else:
        expect(setup == expected, "%s: the saved set-up is %r (%s)" % (what, expected, shown))


def wait_for_jack_ports(session, what):
    wait_until("Orvanta's ports on the JACK server (%s)" % what, lambda: "Orvanta:in_1" in session.jack_ports(),
               15, 0.1)
    log("ok: the app opened JACK: %s" % what)


# How long the app may take to end after a quit request, whatever its device does.
QUIT_SECONDS = 5


def add_arguments(parser):
    parser.add_argument("--app", help="the standalone application's binary")
    parser.add_argument("--tone-client", help="the JACK tone client's binary")
    parser.add_argument("--geometry", type=geometry.load, help="display-geometry.json from the build")
    parser.add_argument("--identity", type=identity.load, help="identity.json from the build")


def run(case_table, description, measurements=()):
    """A script's command line over its table of cases (harness.cases); the
    cases named in measurements measure rather than check, and --list leaves
    them out, so that CTest does not run them."""
    cases.run(case_table, description, add_arguments=add_arguments,
              required=("app", "tone_client", "geometry", "identity"),
              listed=lambda args, name: name not in measurements)
