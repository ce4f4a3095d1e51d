#!/usr/bin/env python3
"""End-to-end cases of the Orvanta application: started from a terminal: the
command line, no display, no JACK server, and a start without any device.

Each drives the real binary as a person would (app_steps.py).

    app_terminal.py --list
    app_terminal.py --app PATH --tone-client PATH --geometry JSON --identity JSON --output DIR CASE

Exit status: 0 passed, 1 failed, 77 skipped.
"""

import os
import subprocess
import time
import xml.etree.ElementTree as ElementTree

from harness import processes
from harness.app import settings_folder, write_settings
from harness.checks import Failure, expect, log

import app_steps
from app_steps import (DEFAULT_DEVICE_SETUP, expect_quiet, expect_saved_setup, look_at_audio_settings, start_app,
                       wait_for_jack_ports)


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


def case_quiet_without_jack(args, session):
    """No JACK server: nothing from libjack reaches the terminal, and the app goes on with ALSA."""
    with start_app(args, session) as app:
        look_at_audio_settings(app, "settings-without-jack")
        app.quit()
    expect_quiet(session, "a start without a JACK server")
    expect_saved_setup(session, "without JACK", {"deviceType": "ALSA"})


def case_empty_setup(args, session):
    """A start without any device and a look at "Audio Settings..." saves a set-up that names no device;
    with a JACK server running, the next start still opens JACK."""
    with start_app(args, session) as app:
        look_at_audio_settings(app, "settings-without-device")
        app.quit()
    expect_saved_setup(session, "without any device",
                       {"deviceType": "ALSA", "audioInputDeviceName": "", "audioOutputDeviceName": ""})

    session.start_jack()
    with start_app(args, session) as app:
        wait_for_jack_ports(session, "after a start that saved no device")
        app.quit()
    # The set-up that named no device was dropped, and JACK opened as the default device.
    expect_saved_setup(session, "after JACK opened as the default device", DEFAULT_DEVICE_SETUP)

    # The same set-up written by hand, with the JACK server still up.
    write_settings(session, {"audioSetup": ElementTree.Element(
        "DEVICESETUP", deviceType="ALSA", audioOutputDeviceName="", audioInputDeviceName="")})
    with start_app(args, session) as app:
        wait_for_jack_ports(session, "with a written set-up that names no device")
        app.quit()
    expect_quiet(session, "a start with a JACK server")


CASES = {
    "command-line": case_command_line,
    "no-display": case_no_display,
    "quiet-without-jack": case_quiet_without_jack,
    "empty-setup": case_empty_setup,
}


if __name__ == "__main__":
    app_steps.run(CASES, __doc__)
