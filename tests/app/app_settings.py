#!/usr/bin/env python3
"""End-to-end cases of the Orvanta application: the settings file, damaged,
read-only or full, and what a quit request saves in it.

Each drives the real binary as a person would (app_steps.py).

    app_settings.py --list
    app_settings.py --app PATH --tone-client PATH --geometry JSON --identity JSON --output DIR CASE

Exit status: 0 passed, 1 failed, 77 skipped.
"""

import os
import random
import shutil
import signal
import time

from harness import cases
from harness.app import read_settings, write_settings, write_settings_text
from harness.checks import expect, log, wait_until
from harness.settings import jack_device_setup, reference_in_state, settings_text, state_for_reference

import app_steps
from app_steps import expect_alive, start_app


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


CASES = {
    "corrupt-settings": case_corrupt_settings,
    "settings-mutated": case_settings_mutated,
    "settings-readonly": case_settings_readonly,
    "sigterm": case_sigterm,
    "sigint": case_sigint,
}


if __name__ == "__main__":
    app_steps.run(CASES, __doc__)
