#!/usr/bin/env python3
"""End-to-end tests of the Orvanta application.

Each case drives the real binary as a person would: on its own Xvfb display,
with its own JACK dummy server and its own HOME, clicking and typing with
xdotool and looking at the screen. Every wait is bounded, and every process a
case starts is ended by its PID.

    orvanta_e2e.py --list
    orvanta_e2e.py --app PATH --tone-client PATH --geometry JSON --identity JSON --output DIR CASE

Exit status: 0 passed, 1 failed.
"""

import math
import os
import random
import shutil
import signal
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

from harness import cases, cpu, geometry, identity, pipewire, processes  # noqa: E402
from harness.app import (App, TITLE_BAR_HEIGHT, TONE_AMPLITUDE, play_and_look, read_settings,  # noqa: E402
                         settings_folder, write_settings, write_settings_text)
from harness.checks import (Failure, expect, expect_colour, expect_not_colour, log, wait_for_value,  # noqa: E402
                            wait_until)
from harness.images import colour_distance, hex_colour, mix  # noqa: E402
from harness.settings import jack_device_setup, reference_in_state, settings_text, state_for_reference  # noqa: E402
from harness.wav import strongest_tone  # noqa: E402


def start_app(args, session):
    return App(session, args.app, args.geometry)


# =============================================================================
# Looking at the display.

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
    app.choose_option(0)
    dialog = app.find_dialog()
    dx, dy, dw, dh = app.settled_geometry(dialog)
    app.session.screenshot("settings-dialog")
    # The toggle spans 35%..95% of the dialog's width on its first row.
    app.click(dx + dw * 65 // 100, dy + 24)
    wait_until("the notice strip to go", lambda: not app.notice_shown(), 5, 0.05)
    app.close_dialog(dialog)


# =============================================================================
# The cases.

def case_first_start(args, session):
    """No settings file: the notice is shown, the input muted, and quitting writes a file with the keys."""
    session.start_jack()
    with start_app(args, session) as app:
        shot = session.screenshot("first-start")
        expect(app.notice_shown(), "the window has room for the notice strip above the editor")
        ex, ey = app.editor_origin()
        expect_colour("the notice strip", shot.pixel(ex + 330, ey - app.display.notice_height // 2),
                      app.display.notice_colour, 6)

        # Whatever the device, the muted processor hears silence: a tone on the
        # JACK input, if the app chose JACK, shows no ball.
        if "Orvanta:in_1" in session.jack_ports():
            shot = play_and_look(app, args.tone_client, 440.0, "muted-tone")
            expect_not_colour("the gauge centre while muted", app.probe(shot, ball_at(app, 0)), green(app), 40)
            app.stop_tone()

        app.quit()

    settings = read_settings(session)
    for key in ("audioSetup", "shouldMuteInput", "filterState", "windowX", "windowY"):
        expect(key in settings, "the settings file holds %s" % key)
    expect(settings["shouldMuteInput"] == "1", "the input is still muted in the saved settings")
    expect(reference_in_state(settings["filterState"]) == 440.0, "the saved reference is 440")


def case_no_device(args, session):
    """Without any audio device the window still opens, and the notice's "Settings..." opens the dialog."""
    with start_app(args, session) as app:
        expect(app.notice_shown(), "the window opens with the notice strip")
        x, y, w, h = app.geometry()
        b = app.border()
        # "Settings..." sits at the right end of the strip.
        app.click(x + w - b - 40, y + b + TITLE_BAR_HEIGHT + app.display.notice_height // 2)
        dialog = app.find_dialog()
        app.settled_geometry(dialog)
        session.screenshot("no-device-dialog")
        app.close_dialog(dialog)
        expect(app.is_running(), "the app keeps running without a device")
        app.quit()
    expect("audioSetup" in read_settings(session), "the settings are written without a device too")


def case_live_tone(args, session):
    """Unmuted through the dialog: 440 Hz is a green ball at the top, +25 cents is amber on the right,
    silence clears."""
    session.start_jack()
    write_settings(session, {"audioSetup": jack_device_setup()})
    with start_app(args, session) as app:
        expect(app.notice_shown(), "the input starts muted")
        unmute_through_dialog(app)
        expect(not app.notice_shown(), "clearing \"Mute audio input\" removes the notice strip")

        centre, plus_25, amber = ball_at(app, 0), ball_at(app, 25), app.display.ball_colour(25)
        shot = play_and_look(app, args.tone_client, 440.0, "440Hz", centre, green(app), 24)
        expect_colour("the ball at the top of the gauge for 440 Hz", app.probe(shot, centre), green(app), 24)

        shot = play_and_look(app, args.tone_client, sharp_by(440.0, 25.0), "plus-25-cents", plus_25, amber, 28)
        expect_colour("the ball right of centre at +25 cents", app.probe(shot, plus_25), amber, 28)
        expect_not_colour("the top of the gauge at +25 cents", app.probe(shot, centre), green(app), 60)

        app.play(args.tone_client, sharp_by(440.0, 25.0), 0.0)
        shot = look_until(app, "silence", lambda look: colour_distance(app.probe(look, plus_25), amber) > 60)
        expect_not_colour("the ball's place after the tone stops", app.probe(shot, plus_25), amber, 60)

        app.quit()

    expect(read_settings(session)["shouldMuteInput"] == "0", "the live input is remembered")


def case_reference_drag(args, session):
    """Dragging the reference up 40 px and closing saves 450; the next start shows it and tunes against it."""
    session.start_jack()
    write_settings(session, {"audioSetup": jack_device_setup(), "shouldMuteInput": "0"})
    with start_app(args, session) as app:
        grab = app.display.reference_grab()
        before = app.reference_control(session.screenshot("before-drag"))
        app.drag_editor(grab[0], grab[1], -40)
        # The control shows the press while the drag lasts; what counts is what it settles on.
        after = session.look_until_steady("after-drag", app.reference_control, before, 5)
        box_after = app.reference_control(after)
        expect(not box_after.same_as(before), "the reference control shows a new value after the drag")
        app.quit()

    expect(reference_in_state(read_settings(session)["filterState"]) == 450.0, "the close button saved 450")

    with start_app(args, session) as app:
        shot = look_until(app, "restarted", lambda look: app.reference_control(look).same_as(box_after), 5)
        expect(app.reference_control(shot).same_as(box_after),
               "the reference control shows after the restart what it showed at 450 Hz")

        # 450 Hz is in tune against a reference of 450, and 39 cents sharp against 440.
        centre = ball_at(app, 0)
        shot = play_and_look(app, args.tone_client, 450.0, "450Hz", centre, green(app), 24)
        expect_colour("the ball at the top of the gauge for 450 Hz", app.probe(shot, centre), green(app), 24)
        app.quit()


def case_reset(args, session):
    """"Reset to default state" brings 440 back, removes "filterState", keeps the device and the mute choice."""
    session.start_jack()
    setup = jack_device_setup()
    write_settings(session, {"audioSetup": setup, "shouldMuteInput": "0", "filterState": state_for_reference(450.0)})
    with start_app(args, session) as app:
        centre = ball_at(app, 0)
        expect(not app.notice_shown(), "the stored live input starts live")
        shot = play_and_look(app, args.tone_client, 440.0, "440Hz-against-450")
        expect_not_colour("440 Hz against the stored 450", app.probe(shot, centre), green(app), 60)

        app.choose_option(1)
        expect(not app.notice_shown(), "the input stays live after the reset")
        # The wrapper writes a change to the file within three seconds.
        wait_until("filterState to leave the settings file",
                   lambda: "filterState" not in read_settings(session), 8, 0.1)
        settings = read_settings(session)
        log("ok: \"filterState\" is gone from the settings file")
        expect(settings.get("shouldMuteInput") == "0", "the mute choice is kept")
        expect(isinstance(settings.get("audioSetup"), ElementTree.Element)
               and settings["audioSetup"].get("deviceType") == "JACK", "the device set-up is kept")
        expect("Orvanta:in_1" in session.jack_ports(), "the app is still on the JACK device")

        # The device stayed open through the reset, so the tone still reaches the new processor.
        shot = play_and_look(app, args.tone_client, 440.0, "440Hz-after-reset", centre, green(app), 24)
        expect_colour("440 Hz after the reset", app.probe(shot, centre), green(app), 24)
        app.quit()

    expect(reference_in_state(read_settings(session)["filterState"]) == 440.0,
           "the reference saved after the reset is 440")


CORRUPT_FILES = [
    ("empty", ""),
    ("not XML", "this is \x01 not <xml"),
    ("other XML", "<?xml version=\"1.0\"?><SOMETHING><ELSE/></SOMETHING>"),
    ("filterState not Base64", None, {"filterState": "@@@@", "windowX": "x"}),
    ("filterState with a negative size", None, {"filterState": "-5.AAAA"}),
    ("filterState with a huge size", None, {"filterState": "2000000000.AAAA"}),
    ("shouldMuteInput not a bool", None, {"shouldMuteInput": "maybe"}),
    ("audioSetup not XML", None, {"audioSetup": "<<<"}),
]


def start_and_close_on_damaged_file(args, session, label, reference=440.0):
    """Starts the app on whatever settings file is there, checks that it opens muted and on screen,
    closes it by its close button and checks that a good file was written. The saved reference
    must be the given one, or with None any whole number of hertz in the allowed range (a damaged
    file may still hold a readable, different state)."""
    with start_app(args, session) as app:
        expect(app.notice_shown(), "%s: the app starts, with the input muted" % label)
        expect(app.on_screen(), "%s: the window lies on the screen at %s" % (label, app.geometry()))
        app.quit(what=label)
    settings = read_settings(session)
    saved = reference_in_state(settings["filterState"])
    if reference is None:
        expect(saved == int(saved) and 410 <= saved <= 480, "%s: the saved reference %g is allowed" % (label, saved))
    else:
        expect(saved == reference, "%s: the reference is %g" % (label, reference))
    expect(settings.get("shouldMuteInput") == "1" and "audioSetup" in settings
           and "windowX" in settings and "windowY" in settings, "%s: a good file is written" % label)


def case_corrupt_settings(args, session):
    """A damaged settings file starts the app with its defaults, and a good file is written afterwards."""
    for entry in CORRUPT_FILES:
        label = entry[0]
        if entry[1] is not None:
            write_settings_text(session, entry[1])
        else:
            write_settings(session, entry[2])
        log("-- %s" % label)
        start_and_close_on_damaged_file(args, session, label)


def mutated_settings(rng, kind):
    """One randomly damaged settings file of the given kind, drawn from rng."""
    good = settings_text({"audioSetup": jack_device_setup(), "shouldMuteInput": "1",
                          "filterState": state_for_reference(440.0), "windowX": 100, "windowY": 80})
    if kind == "truncated":
        return good[:rng.randrange(1, len(good) - 1)]
    if kind == "random bytes":
        return bytes(rng.randrange(256) for _ in range(rng.randrange(1, 600))).decode("latin-1")
    if kind == "bytes flipped":
        text = bytearray(good.encode())
        for _ in range(rng.randrange(1, 12)):
            text[rng.randrange(len(text))] = rng.randrange(256)
        return text.decode("latin-1")
    values = {"audioSetup": jack_device_setup(), "shouldMuteInput": "1"}
    if kind == "bad Base64":
        alphabet = "!@#$%^&*()<>?~ ./-0123456789ab"
        values["filterState"] = "".join(rng.choice(alphabet) for _ in range(rng.randrange(1, 40)))
    elif kind == "absurd position":
        absurd = ["99999999999", "-2147483648", "2147483647", "-5000", "1e308", "nan", "inf", "twelve", "", "0x10"]
        values["windowX"] = rng.choice(absurd)
        values["windowY"] = rng.choice(absurd)
    elif kind == "wrong device":
        setup = jack_device_setup()
        name = "no-such-device-%d" % rng.randrange(1000000)
        setup.set("audioInputDeviceName", name)
        setup.set("audioOutputDeviceName", name)
        setup.set("deviceType", rng.choice(["JACK", "ALSA", "NoSuchType"]))
        values["audioSetup"] = setup
    return settings_text(values)


MUTATION_KINDS = ["truncated", "random bytes", "bytes flipped", "bad Base64", "absurd position", "wrong device"]


def case_settings_mutated(args, session):
    """Settings files damaged at random (fixed seed): the app starts on screen and writes a good file on quitting."""
    session.start_jack()
    rng = random.Random(20261215)
    for i in range(2 * len(MUTATION_KINDS)):
        kind = MUTATION_KINDS[i % len(MUTATION_KINDS)]
        text = mutated_settings(rng, kind)
        write_settings_text(session, text, encoding="latin-1")
        label = "%s #%d" % (kind, i)
        log("-- %s: %r" % (label, text))
        start_and_close_on_damaged_file(args, session, label, None if kind == "bytes flipped" else 440.0)


def reopen_jack_through_dialog(app):
    """Options > Audio Settings..., then the output list: "<< none >>" and back to "system"; each choice
    opens the device again, as a person picking a device in the dialog would."""
    app.choose_option(0)
    dialog = app.find_dialog()
    dx, dy, dw, dh = app.settled_geometry(dialog)
    app.session.screenshot("dialog-after-restart")
    # The output list sits on the third row, from 35% to 85% of the dialog's width. Its menu opens
    # on the chosen item, "system", with "<< none >>" below it.
    for label, key in (("no-output", "Down"), ("system-output", "Up")):
        before = app.x.top_levels()
        app.click(dx + dw * 55 // 100, dy + 104)
        _, menu = app.x.wait_for_popup(before, "the output list")
        app.x.key(key, "Return")
        wait_until("the output list to close", lambda: not (app.x.top_levels() & menu), 10, 0.05)
        app.session.screenshot(label)
    app.close_dialog(dialog)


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


@cases.mounting
def case_settings_readonly(args, session):
    """A settings folder that cannot be written, a ~/.config in which it cannot be made, and a full
    folder, each a tmpfs of its own: the app still starts and runs, its close button quits it cleanly,
    and a stored file is kept whole."""
    settings_folder = os.path.join(session.home, ".config", "Orvanta")
    config = os.path.dirname(settings_folder)
    stored = {"windowX": 200, "windowY": 150, "shouldMuteInput": "1"}
    places = [
        ("read-only settings folder with a file", settings_folder, "size=64k", True, "ro"),
        ("read-only .config", config, "size=64k", False, "ro"),
        ("full settings folder", settings_folder, "size=8k", True, "full"),
    ]
    for label, mount_point, options, with_file, kind in places:
        log("-- %s" % label)
        session.mount_tmpfs(mount_point, options)
        if with_file:
            write_settings(session, stored)
        settings_file = os.path.join(settings_folder, "Orvanta.settings")
        before = open(settings_file, "rb").read() if with_file else None
        if kind == "full":
            filler = os.open(os.path.join(mount_point, "filler"), os.O_WRONLY | os.O_CREAT, 0o644)
            try:
                while os.write(filler, b"x" * 512) > 0:
                    pass
            except OSError:
                pass
            finally:
                os.close(filler)
        else:
            session.remount_read_only(mount_point)

        with start_app(args, session) as app:
            if with_file:
                expect(app.geometry()[:2] == (200, 150), "%s: the stored position is still read" % label)
            # What could go wrong here (a failed write of the settings) shows
            # in nothing to wait for; the check is that the app runs on.
            time.sleep(1.0)
            session.screenshot(kind)
            expect_alive(app, "(%s)" % label)
            app.quit(what=label)
        if with_file:
            expect(open(settings_file, "rb").read() == before, "%s: the stored file is kept whole" % label)
        else:
            expect(not os.path.exists(settings_folder), "%s: no settings folder was made in it" % label)
        session.unmount_all()
        shutil.rmtree(config, ignore_errors=True)


def case_window(args, session):
    """The position survives a restart; the window cannot be resized or maximised."""
    write_settings(session, {"windowX": 200, "windowY": 150})
    with start_app(args, session) as app:
        x, y, w, h = app.geometry()
        expect((x, y) == (200, 150), "the stored position is used (%d, %d)" % (x, y))

        # Drag the title bar by 120, 60, away from the buttons.
        b = app.border()
        grab = (x + w // 2, y + b + TITLE_BAR_HEIGHT // 2)
        app.x.drag(grab, (grab[0] + 120, grab[1] + 60), 6)
        moved = wait_for_value(app.geometry, lambda g: g[:2] == (320, 210), 5)
        expect(moved[:2] == (320, 210), "dragging the title bar moves the window to %s" % (moved[:2],))

        # Neither a drag on the corner nor a double-click on the title bar changes its size.
        corner = (moved[0] + moved[2] - 2, moved[1] + moved[3] - 2)
        app.x.drag(corner, (corner[0] + 80, corner[1] + 80), 1)
        app.x.move_pointer(moved[0] + moved[2] // 2, moved[1] + b + 8)
        app.x.xdotool("click", "--repeat", 2, 1)
        # A size that stays the same gives nothing to wait for: the app is
        # given a moment in which a wrong resize would show.
        time.sleep(0.3)
        expect(app.geometry()[2:] == (w, h), "the window keeps its size %dx%d" % (w, h))

        session.screenshot("moved")
        app.quit()

    settings = read_settings(session)
    expect((settings["windowX"], settings["windowY"]) == ("320", "210"), "the new position is saved")
    with start_app(args, session) as app:
        expect(app.geometry()[:2] == (320, 210), "the window reopens where it was left")
        app.quit()


def case_two_instances(args, session):
    """A second start opens a second window beside the first, and each quits on its own."""
    with start_app(args, session) as first:
        with start_app(args, session) as second:
            windows = session.display.find_windows("^Orvanta$")
            expect(len(windows) == 2, "two Orvanta windows are open (%d)" % len(windows))
            expect(first.is_running(), "the first instance is still running")
            expect(second.window != first.window, "the second instance has a window of its own")
            second.quit()
        expect(first.is_running(), "the first instance outlives the second")
        first.quit()


def case_quit_signal(args, session, signal_number):
    write_settings(session, {"filterState": state_for_reference(432.0), "windowX": 60, "windowY": 40})
    with start_app(args, session) as app:
        # A reset forgets the stored 432; only the quit request can bring a
        # reference back into the file.
        app.choose_option(1)
        wait_until("filterState to leave the settings file",
                   lambda: "filterState" not in read_settings(session), 8, 0.1)
        app.quit(by_signal=signal_number)

    settings = read_settings(session)
    expect("filterState" in settings and reference_in_state(settings["filterState"]) == 440.0,
           "the quit request saved the reference")
    expect((settings.get("windowX"), settings.get("windowY")) == ("60", "40"), "the window position is saved")
    expect("audioSetup" in settings and settings.get("shouldMuteInput") == "1", "the audio settings are saved")


def case_sigterm(args, session):
    """SIGTERM is a quit request: the reference, the position and the audio settings are saved."""
    case_quit_signal(args, session, signal.SIGTERM)


def case_sigint(args, session):
    """SIGINT is a quit request as well."""
    case_quit_signal(args, session, signal.SIGINT)


# =============================================================================
# Started from a terminal: the command line, no display, no JACK server, and a
# saved set-up that names no device.

def run_to_exit(args, arguments, env, timeout=20):
    """Runs the app with arguments in env to its end; returns (status, stdout, stderr). A run that
    outlasts timeout is ended and fails: these starts must end by themselves, at once."""
    process = processes.start([args.app] + arguments, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    started = time.monotonic()
    try:
        out, err = process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        processes.stop(process)
        raise Failure("orvanta %s was still running after %d s" % (" ".join(arguments), timeout))
    log("measured: orvanta %s ended after %.2f s" % (" ".join(arguments), time.monotonic() - started))
    return process.returncode, out.decode(errors="replace"), err.decode(errors="replace")


def env_without_display(session, display=None):
    env = session.env()
    env.pop("DISPLAY", None)
    if display is not None:
        env["DISPLAY"] = display
    return env


def command_lines(identity):
    """The command lines tried, each with its exit status, what stdout must hold, and whether stderr holds one line."""
    version_line = "%s %s\n" % (identity.product_name, identity.version)
    return [
        (["--help"], 0, ["Usage: orvanta", "--help", "--version", ".config/Orvanta/Orvanta.settings"], False),
        (["-h"], 0, ["Usage: orvanta"], False),
        (["--version"], 0, [version_line, "GPL-3.0-or-later"], False),
        (["--help", "--version"], 0, ["Usage: orvanta"], False),
        (["--frobnicate"], 2, [], True),
        (["take.wav"], 2, [], True),
        (["-"], 2, [], True),
    ]


def case_command_line(args, session):
    """--help and --version print and exit 0 without a display; anything else is refused with status 2."""
    for arguments, status, wanted, complains in command_lines(args.identity):
        for label, env in (("no DISPLAY", env_without_display(session)), ("display", session.env())):
            code, out, err = run_to_exit(args, arguments, env)
            what = "orvanta %s (%s)" % (" ".join(arguments), label)
            expect(code == status, "%s exits with status %d (%d)" % (what, status, code))
            for text in wanted:
                expect(text in out, "%s prints %r" % (what, text))
            if complains:
                lines = err.splitlines()
                expect(out == "" and len(lines) == 1 and arguments[0] in lines[0],
                       "%s prints one line naming the argument on stderr: %r" % (what, err))
            else:
                expect(err == "", "%s prints nothing on stderr (%r)" % (what, err))
    expect(not os.path.exists(settings_folder(session.home)), "none of these starts made a settings folder")


def unused_display_number():
    """A display number that no X server on this machine holds: neither its lock file nor its socket exists."""
    for number in range(4700, 4800):
        if not os.path.exists("/tmp/.X%d-lock" % number) and not os.path.exists("/tmp/.X11-unix/X%d" % number):
            return number
    raise Failure("no unused display number between 4700 and 4800")


def case_no_display(args, session):
    """Without a display to open a window on, the app says so in one line naming DISPLAY and exits 1 at once."""
    unused = ":%d" % unused_display_number()
    for label, env in (("DISPLAY unset", env_without_display(session)),
                       ("DISPLAY empty", env_without_display(session, "")),
                       ("DISPLAY naming no server (%s)" % unused, env_without_display(session, unused))):
        code, out, err = run_to_exit(args, [], env)
        lines = err.splitlines()
        expect(code == 1, "%s: exit status 1 (%d)" % (label, code))
        expect(out == "" and len(lines) == 1 and "DISPLAY" in lines[0],
               "%s: one line on stderr that names DISPLAY: %r" % (label, err))
    expect(not os.path.exists(settings_folder(session.home)), "no settings folder is made without a display")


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


def saved_setup(session):
    setup = read_settings(session).get("audioSetup")
    return setup, (setup.attrib if isinstance(setup, ElementTree.Element) else repr(setup))


def case_quiet_without_jack(args, session):
    """No JACK server: nothing from libjack reaches the terminal, and the app goes on with ALSA."""
    with start_app(args, session) as app:
        look_at_audio_settings(app, "settings-without-jack")
        app.quit()
    expect_quiet(session, "a start without a JACK server")
    setup, shown = saved_setup(session)
    expect(isinstance(setup, ElementTree.Element) and setup.get("deviceType") == "ALSA",
           "the device type saved is ALSA (%s)" % shown)


def wait_for_jack_ports(session, what):
    wait_until("Orvanta's ports on the JACK server (%s)" % what, lambda: "Orvanta:in_1" in session.jack_ports(),
               15, 0.1)
    log("ok: the app opened JACK: %s" % what)


def case_empty_setup(args, session):
    """A start without any device and a look at "Audio Settings..." saves a set-up that names no device;
    with a JACK server running, the next start still opens JACK."""
    with start_app(args, session) as app:
        look_at_audio_settings(app, "settings-without-device")
        app.quit()
    setup, shown = saved_setup(session)
    expect(isinstance(setup, ElementTree.Element) and not setup.get("audioInputDeviceName")
           and not setup.get("audioOutputDeviceName"), "the saved set-up names no device (%s)" % shown)

    session.start_jack()
    with start_app(args, session) as app:
        wait_for_jack_ports(session, "after a start that saved no device")
        app.quit()
    # The wrapper saves an empty value for a default device it was not told to keep.
    setup, shown = saved_setup(session)
    expect(not isinstance(setup, ElementTree.Element) or setup.get("deviceType") == "JACK",
           "the set-up saved now is the default device's or JACK's (%s)" % shown)

    # The same set-up written by hand, with the JACK server still up.
    write_settings(session, {"audioSetup": ElementTree.Element(
        "DEVICESETUP", deviceType="ALSA", audioOutputDeviceName="", audioInputDeviceName="")})
    with start_app(args, session) as app:
        wait_for_jack_ports(session, "with a written set-up that names no device")
        app.quit()
    expect_quiet(session, "a start with a JACK server")


# =============================================================================
# The audio servers of a Linux desktop: the app on PipeWire, through ALSA's
# default device and as a JACK client, and devices that fail.

# How long the app may take to end after a quit request, whatever its device does.
QUIT_SECONDS = 5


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
    setup, shown = saved_setup(session)
    expect(not isinstance(setup, ElementTree.Element) or setup.get("deviceType") == "ALSA",
           "the set-up saved is ALSA's default device (%s)" % shown)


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
    setup, shown = saved_setup(session)
    expect(isinstance(setup, ElementTree.Element) and setup.get("deviceType") == "JACK",
           "the JACK set-up is kept (%s)" % shown)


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
    setup, shown = saved_setup(session)
    log("the set-up saved after a default device that did not open: %s" % shown)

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
        setup, shown = saved_setup(session)
        expect(isinstance(setup, ElementTree.Element) and setup.get("deviceType") == "JACK",
               "%s: the JACK set-up is kept (%s)" % (how, shown))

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
    "audioSetup" keeps the app from opening JACK."""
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
    "first-start": case_first_start,
    "no-device": case_no_device,
    "live-tone": case_live_tone,
    "reference-drag": case_reference_drag,
    "reset": case_reset,
    "corrupt-settings": case_corrupt_settings,
    "window": case_window,
    "two-instances": case_two_instances,
    "sigterm": case_sigterm,
    "sigint": case_sigint,
    "settings-mutated": case_settings_mutated,
    "jack-gone": case_jack_gone,
    "settings-readonly": case_settings_readonly,
    "command-line": case_command_line,
    "no-display": case_no_display,
    "quiet-without-jack": case_quiet_without_jack,
    "empty-setup": case_empty_setup,
    "pipewire-alsa": case_pipewire_alsa,
    "pipewire-jack": case_pipewire_jack,
    "device-never-runs": case_device_never_runs,
    "device-fails-to-open": case_device_fails_to_open,
    "jack-gone-quit": case_jack_gone_quit,
    "unusable-setup": case_unusable_setup,
    "cpu-idle-live": case_cpu_idle_live,
}

# Cases that measure rather than test: --list leaves them out, so CTest does
# not run them, and tools/bench.sh runs them by name.
MEASUREMENTS = ("cpu-idle-live",)


def add_arguments(parser):
    parser.add_argument("--app", help="the standalone application's binary")
    parser.add_argument("--tone-client", help="the JACK tone client's binary")
    parser.add_argument("--geometry", type=geometry.load, help="display-geometry.json from the build")
    parser.add_argument("--identity", type=identity.load, help="identity.json from the build")


if __name__ == "__main__":
    cases.run(CASES, __doc__, add_arguments=add_arguments, required=("app", "tone_client", "geometry", "identity"),
              listed=lambda args, name: name not in MEASUREMENTS)
