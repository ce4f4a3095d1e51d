"""A fresh Wine prefix of a session's own, and Windows programs started in it."""

import glob
import os
import shutil
import subprocess
import sys
import time

from . import cases, packages, processes
from .app import App
from .checks import Failure, log

# Wine's X11 driver with unmanaged windows: without a window manager, Wine
# would wait two seconds at every window hide. Xvfb gives Wine's Direct3D no
# dependable OpenGL, and then CreateDXGIFactory can fail, which JUCE 7's
# v-blank thread does not check; the GDI renderer always provides an adapter.
REGISTRY = ("REGEDIT4\n\n"
            "[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\n\"Managed\"=\"N\"\n\n"
            "[HKEY_CURRENT_USER\\Software\\Wine\\Drivers]\n\"Audio\"=\"alsa\"\n\n"
            "[HKEY_CURRENT_USER\\Software\\Wine\\Direct3D]\n\"renderer\"=\"gdi\"\n\n")

# The programs every case runs, and the Debian packages they come from.
TOOLS = {"wine": "wine", "wineboot": "wine", "wineserver": "libwine"}

# Under Wine a pointer move reaches the program through Wine's own event
# queue; a click sent at once can land where the pointer was before.
POINTER_SETTLE = 0.3
# A program under Wine can take long to end: Wine's own processes go with it.
QUIT_TIMEOUT = 60


def app(session, exe, display_geometry, window_timeout):
    """The Windows build's Orvanta.exe as an App under Wine, with the pointer
    given time to settle before each click."""
    return App(session, "wine", display_geometry, arguments=[os.path.abspath(exe)], window_timeout=window_timeout,
               pointer_settle=POINTER_SETTLE, quit_timeout=QUIT_TIMEOUT)


class WinePrefix:
    def __init__(self, session, path):
        self.session = session
        self.path = path

    def start(self, args, log_what="wine", **options):
        """Starts a program under Wine, in a process group of its own."""
        return processes.start(["wine"] + list(args), env=self.session.env(), own_group=True,
                               stdout=self.session.log_file(log_what), **options)

    def run(self, args, what, timeout):
        """Runs a Wine tool to its end; fails unless it exits with status 0."""
        process = processes.start(args, env=self.session.env(), own_group=True,
                                  stdout=self.session.log_file(what))
        # It stays on the list of processes to end: the wineserver and the
        # services it started live on in its group until the prefix stops.
        try:
            status = process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("%s did not finish within %d s" % (what, timeout))
        if status != 0:
            raise Failure("%s failed with status %d" % (what, status))

    def app_data(self):
        """The prefix's %APPDATA% folder."""
        users = [path for path in glob.glob(os.path.join(self.path, "drive_c", "users", "*"))
                 if os.path.basename(path) != "Public"]
        if len(users) != 1:
            raise Failure("expected one user in the prefix, found %s" % users)
        return os.path.join(users[0], "AppData", "Roaming")

    def stop(self):
        """Tells the prefix's wineserver to end everything in it."""
        if shutil.which("wineserver"):
            subprocess.run(["wineserver", "-k"], env=self.session.env(), timeout=30,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def run_cases(table, doc, add_arguments, required, tools=None, **options):
    """Runs a script's cases under Wine (cases.run) on a 1024 x 768 screen, once Wine and the
    other programs the cases need ({program: package}) are known to be installed; --list needs none."""
    if "--list" not in sys.argv:
        try:
            packages.expect_programs(dict(TOOLS, **(tools or {})))
        except Failure as e:
            print("FAILED: %s" % e, flush=True)
            sys.exit(1)
    cases.run(table, doc, add_arguments=add_arguments, required=required, screen=(1024, 768), **options)


# ALSA's default device for Wine's audio when a case gives none.
NULL_ALSA_DEFAULT = "pcm.!default { type null }\nctl.!default { type hw card 0 }\n"


def make_prefix(session, timeout=240, asoundrc=NULL_ALSA_DEFAULT):
    """Makes a fresh 64-bit prefix in the session's folder, with a null ALSA
    device as the default so that Wine's audio opens (or the ALSA set-up in
    asoundrc), and Wine set up for a display without a window manager. The
    prefix is ended when the session closes."""
    path = os.path.join(session.root, "prefix")
    home = session.home
    session.extra_env.update({
        "WINEPREFIX": path,
        "WINEARCH": "win64",
        "WINEDEBUG": "-all",
        # No prompts to install Mono or Gecko.
        "WINEDLLOVERRIDES": "mscoree=;mshtml=",
        "XDG_RUNTIME_DIR": session.root,
    })
    with open(os.path.join(home, ".asoundrc"), "w") as f:
        f.write(asoundrc)

    prefix = WinePrefix(session, path)
    session.on_close(prefix.stop)
    started = time.monotonic()
    prefix.run(["wineboot", "-i"], "wineboot", timeout)
    registry = os.path.join(session.root, "harness.reg")
    with open(registry, "w") as reg:
        reg.write(REGISTRY)
    prefix.run(["wine", "regedit", "/S", registry], "regedit", 120)
    log("measured: Wine prefix ready after %.0f s" % (time.monotonic() - started))
    return prefix
