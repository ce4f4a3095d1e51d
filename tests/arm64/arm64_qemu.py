#!/usr/bin/env python3
"""The arm64 build's programs on this machine, under qemu-aarch64.

Each case starts an arm64 program through the emulator, with the build's
sysroot as its root, on its own Xvfb display and HOME, as a person on an
arm64 board would start it. qemu runs the program several times slower than
a board, so the waits for the window are long.

    arm64_qemu.py --list
    arm64_qemu.py --qemu PATH --sysroot DIR --app PATH --lv2 BUNDLE
                  --geometry JSON --identity JSON --output DIR CASE

Exit status: 0 passed, 1 failed.
"""

import os
import signal

from harness import cases, geometry, identity
from harness.app import App, read_settings, write_settings
from harness.checks import expect, log, wait_until
from harness.settings import reference_in_state, state_for_reference

# Under the emulator JUCE takes seconds, not a fraction of one, to show the
# window and to quit.
WINDOW_SECONDS = 120
QUIT_SECONDS = 60


def emulated(args, program, *arguments):
    return [args.qemu, "-L", args.sysroot, program] + list(arguments)


def case_standalone(args, session):
    """The app draws its window (the display's background, face and screen
    where the build's geometry says), and SIGTERM saves the settings: a
    reset takes the stored 432 out of the file, and only the quit can put the
    reference back in."""
    write_settings(session, {"filterState": state_for_reference(432.0), "windowX": 60, "windowY": 40})
    command = emulated(args, args.app)
    with App(session, command[0], args.geometry, arguments=command[1:], window_timeout=WINDOW_SECONDS) as app:
        app.wait_for_display("the editor's idle display", WINDOW_SECONDS)
        session.screenshot("window")
        app.choose_option(1)
        wait_until("filterState to leave the settings file",
                   lambda: "filterState" not in read_settings(session), 30, 0.2)
        app.quit(QUIT_SECONDS, "the app under qemu", signal.SIGTERM)

    saved = read_settings(session)
    expect("filterState" in saved and reference_in_state(saved["filterState"]) == 440.0,
           "the quit request saved the reference")
    expect((saved.get("windowX"), saved.get("windowY")) == ("60", "40"), "the window position is saved")
    expect("audioSetup" in saved, "the audio settings are saved")


def case_lv2info(args, session):
    """Debian's arm64 lv2info finds the bundle by its URI and reads the
    plugin's name, its ports and its state interface from the bundle."""
    uri = args.identity.lv2_uri
    lv2info = os.path.join(args.sysroot, "usr", "bin", "lv2info")
    output = session.run(*emulated(args, lv2info, uri), timeout=120,
                         env_update={"LV2_PATH": os.path.dirname(os.path.abspath(args.lv2))})
    log(output)
    expect(uri in output, "lv2info names the plugin's URI")
    expect("Name:              %s" % args.identity.product_name in output, "lv2info reads the plugin's name")
    expect(output.count("Port ") >= 2, "lv2info lists the plugin's ports")
    expect("http://lv2plug.in/ns/ext/state#interface" in output, "lv2info finds the state interface")


CASES = {
    "standalone": case_standalone,
    "lv2info": case_lv2info,
}


def add_arguments(parser):
    parser.add_argument("--qemu", help="qemu-aarch64")
    parser.add_argument("--sysroot", help="the build's arm64 sysroot")
    parser.add_argument("--app", help="the arm64 standalone application")
    parser.add_argument("--lv2", help="the arm64 LV2 bundle")
    parser.add_argument("--geometry", type=geometry.load, help="display-geometry.json from the build")
    parser.add_argument("--identity", type=identity.load, help="identity.json from the build")


if __name__ == "__main__":
    cases.run(CASES, __doc__, add_arguments=add_arguments,
              required=("qemu", "sysroot", "app", "lv2", "geometry", "identity"))
