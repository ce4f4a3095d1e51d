#!/usr/bin/env python3
"""Starts the Windows build under Wine and checks that it works as a program.

    tests/windows/wine-smoke.py path/to/Orvanta.exe

Everything runs in a fresh temporary Wine prefix on a display of its own
(Xvfb), with a null ALSA device as the default so that Wine's audio opens,
and Wine's X11 driver set to unmanaged windows (without a window manager,
Wine would wait two seconds at every window hide). The test:

  - waits for the window titled "Orvanta" and probes the tuner's drawing;
  - opens the Options menu from the title bar, counts its items in the
    menu's pixels (exactly two), and clicks them: the first opens
    "Audio/MIDI Settings", the second resets the state;
  - closes the window with its close button, expects exit status 0, and
    reads "filterState" back from %APPDATA%\\Orvanta\\Orvanta.settings
    inside the prefix.

The settings file is seeded with a reference of 432 Hz; after the reset and
the close, the file must hold 440 Hz, which shows both that the reset ran
and that closing wrote the state.

Exits 0 on success and 1 on a failed check. Every process it starts is ended by its PID; the prefix's
wineserver is told to finish with `wineserver -k`.
"""

import glob
import os
import random
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

EDITOR_WIDTH = 440
EDITOR_HEIGHT = 350
TITLE_BAR_HEIGHT = 26            # DocumentWindow's default

BACKGROUND = 0x090b0c
FACE = 0x24292c
SCREEN_TOP = 0x151b1e
SCREEN_BOTTOM = 0x0c1012
IDLE_LINE = 0x3f484c


class Failure (Exception):
    pass


def log (message):
    print (message, flush=True)


#==============================================================================
# The saved state in the settings file, in JUCE's Base64 form, is read and
# written with the application's end-to-end harness.
sys.path.insert (0, os.path.join (os.path.dirname (os.path.abspath (__file__)), "..", "app"))
from orvanta_e2e import Failure as HarnessFailure, reference_in_state, state_for_reference  # noqa: E402


def settings_xml (values):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "", "<PROPERTIES>"]
    lines += ['  <VALUE name="%s" val="%s"/>' % item for item in values.items()]
    lines += ["</PROPERTIES>", ""]
    return "\n".join (lines)


def read_settings (path):
    import xml.etree.ElementTree as ElementTree
    root = ElementTree.parse (path).getroot()
    return { element.get ("name"): element.get ("val") for element in root.iter ("VALUE") }


#==============================================================================
class WineSession:
    """A display, a Wine prefix and the processes started in them."""

    def __init__ (self, exe):
        self.exe = os.path.abspath (exe)
        self.root = tempfile.mkdtemp (prefix="orvanta-wine-")
        self.home = os.path.join (self.root, "home")
        self.prefix = os.path.join (self.root, "prefix")
        os.makedirs (self.home)
        self.processes = []
        self.env = None
        self.xvfb = None
        self.display_pipe = None
        self.xvfb_log = os.path.join (self.root, "xvfb.log")

    # The processes this test started, ended by PID (each in its own group).
    def spawn (self, args, **kwargs):
        process = subprocess.Popen (args, env=self.env, start_new_session=True,
                                    stdout=kwargs.pop ("stdout", subprocess.DEVNULL),
                                    stderr=kwargs.pop ("stderr", subprocess.DEVNULL), **kwargs)
        self.processes.append (process)
        return process

    def run (self, args, timeout):
        process = self.spawn (args)
        try:
            return process.wait (timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure ("%s did not finish within %d s" % (args[0], timeout))

    def output (self, args, timeout=20):
        return subprocess.run (args, env=self.env, capture_output=True, timeout=timeout,
                               check=True).stdout.decode ("utf-8", "replace")

    def start_display (self):
        # A display number well away from the low ones other sessions take;
        # Xvfb reports on the pipe once it listens, or exits if it is taken.
        first = random.randrange (100, 900)
        for number in range (first, first + 40):
            if os.path.exists ("/tmp/.X%d-lock" % number):
                continue
            read_end, write_end = os.pipe()
            xvfb = subprocess.Popen (["Xvfb", ":%d" % number, "-displayfd", str (write_end),
                                      "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"],
                                     pass_fds=(write_end,), start_new_session=True,
                                     stdout=subprocess.DEVNULL, stderr=open (self.xvfb_log, "wb"))
            os.close (write_end)
            ready, _, _ = select.select ([read_end], [], [], 20)
            reported = os.read (read_end, 32).decode().strip() if ready else ""
            if reported == str (number) and xvfb.poll() is None:
                # Xvfb writes the number again at each server generation and
                # stops if it cannot, so the pipe stays open while it runs.
                self.display_pipe = read_end
                self.processes.append (xvfb)
                self.xvfb = xvfb
                break
            os.close (read_end)
            if xvfb.poll() is None:
                xvfb.kill()
            xvfb.wait (timeout=10)
        else:
            raise Failure ("Xvfb could not start on any of displays :%d..:%d" % (first, first + 39))

        # A null PCM as ALSA's default, so Wine's audio has a device to open.
        with open (os.path.join (self.home, ".asoundrc"), "w") as asoundrc:
            asoundrc.write ("pcm.!default { type null }\nctl.!default { type hw card 0 }\n")

        self.env = dict (os.environ,
                         DISPLAY=":%d" % number,
                         HOME=self.home,
                         WINEPREFIX=self.prefix,
                         WINEARCH="win64",
                         WINEDEBUG="-all",
                         # No prompts to install Mono or Gecko.
                         WINEDLLOVERRIDES="mscoree=;mshtml=",
                         XDG_RUNTIME_DIR=self.root,
                         XDG_CONFIG_HOME=os.path.join (self.home, ".config"),
                         XDG_CACHE_HOME=os.path.join (self.home, ".cache"),
                         XDG_DATA_HOME=os.path.join (self.home, ".local", "share"))
        self.env.pop ("XAUTHORITY", None)
        self.env.pop ("WAYLAND_DISPLAY", None)
        log ("display :%d" % number)

    def make_prefix (self):
        started = time.monotonic()
        if self.run (["wineboot", "-i"], timeout=240) != 0:
            raise Failure ("wineboot could not make the prefix")

        registry = os.path.join (self.root, "smoke.reg")
        with open (registry, "w") as reg:
            reg.write ("REGEDIT4\n\n"
                       "[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\n\"Managed\"=\"N\"\n\n"
                       "[HKEY_CURRENT_USER\\Software\\Wine\\Drivers]\n\"Audio\"=\"alsa\"\n\n"
                       # Xvfb gives Wine's Direct3D no dependable OpenGL, and
                       # then CreateDXGIFactory can fail, which JUCE 7's
                       # v-blank thread does not check; the GDI renderer
                       # always provides an adapter.
                       "[HKEY_CURRENT_USER\\Software\\Wine\\Direct3D]\n\"renderer\"=\"gdi\"\n\n")
        if self.run (["wine", "regedit", "/S", registry], timeout=120) != 0:
            raise Failure ("regedit could not import the settings for the test")
        log ("prefix ready in %.0f s" % (time.monotonic() - started))

    def app_data (self):
        users = [path for path in glob.glob (os.path.join (self.prefix, "drive_c", "users", "*"))
                 if os.path.basename (path) != "Public"]
        if len (users) != 1:
            raise Failure ("expected one user in the prefix, found %s" % users)
        return os.path.join (users[0], "AppData", "Roaming")

    def show_logs (self):
        if self.xvfb is not None and self.xvfb.poll() is not None:
            with open (self.xvfb_log, "rb") as xvfb_log:
                tail = xvfb_log.read()[-2000:].decode ("utf-8", "replace")
            log ("--- Xvfb exited with status %s:\n%s" % (self.xvfb.returncode, tail))
        path = os.path.join (self.root, "app.log")
        if os.path.exists (path):
            with open (path, "rb") as app_log:
                tail = app_log.read()[-3000:].decode ("utf-8", "replace")
            if tail.strip():
                log ("--- the app's output under Wine (last lines):\n" + tail)

    def finish (self):
        if self.env is not None and shutil.which ("wineserver"):
            subprocess.run (["wineserver", "-k"], env=self.env, timeout=30,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for process in reversed (self.processes):
            if process.poll() is None:
                try:
                    os.killpg (process.pid, signal.SIGTERM)
                    process.wait (timeout=10)
                except (ProcessLookupError, subprocess.TimeoutExpired):
                    try:
                        os.killpg (process.pid, signal.SIGKILL)
                        process.wait (timeout=10)
                    except (ProcessLookupError, subprocess.TimeoutExpired):
                        pass
        if self.display_pipe is not None:
            os.close (self.display_pipe)
        shutil.rmtree (self.root, ignore_errors=True)

    #==========================================================================
    def wait_for (self, what, predicate, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            result = predicate()
            if result:
                return result
            time.sleep (0.25)
        raise Failure ("timed out after %d s waiting for %s" % (timeout, what))

    def find_windows (self, name):
        result = subprocess.run (["xdotool", "search", "--onlyvisible", "--name", name],
                                 env=self.env, capture_output=True, timeout=20)
        return [int (line) for line in result.stdout.split()]

    def visible_toplevels (self):
        tree = self.output (["xwininfo", "-root", "-children"])
        windows = set()
        for line in tree.splitlines():
            words = line.split()
            if words and words[0].startswith ("0x"):
                windows.add (int (words[0], 16))
        return { w for w in windows if self.is_viewable (w) }

    def is_viewable (self, window):
        try:
            return "IsViewable" in self.output (["xwininfo", "-id", str (window)])
        except subprocess.CalledProcessError:
            return False

    def geometry (self, window):
        values = {}
        for line in self.output (["xdotool", "getwindowgeometry", "--shell", str (window)]).splitlines():
            key, _, value = line.partition ("=")
            values[key] = int (value) if value.lstrip ("-").isdigit() else value
        return values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]

    def geometries (self, windows):
        found = []
        for window in windows:
            try:
                found.append (self.geometry (window))
            except subprocess.CalledProcessError:
                pass
        return found

    def click (self, x, y):
        self.output (["xdotool", "mousemove", "--sync", str (x), str (y)])
        time.sleep (0.3)
        self.output (["xdotool", "click", "1"])

    def keys (self, *names):
        for name in names:
            self.output (["xdotool", "key", name])
            time.sleep (0.25)

    def grab (self, x, y, width, height):
        """The screen's pixels in a rectangle, as rows of 0xRRGGBB."""
        shot = os.path.join (self.root, "shot.png")
        self.output (["import", "-window", "root", shot], timeout=30)
        raw = subprocess.run (["convert", shot, "-crop", "%dx%d+%d+%d" % (width, height, x, y),
                               "+repage", "-depth", "8", "rgb:-"],
                              capture_output=True, check=True, timeout=30).stdout
        if len (raw) != width * height * 3:
            raise Failure ("screenshot crop has %d bytes, expected %d" % (len (raw), width * height * 3))
        return [[int.from_bytes (raw[(row * width + col) * 3:(row * width + col) * 3 + 3], "big")
                 for col in range (width)] for row in range (height)], shot


#==============================================================================
def blend (top, bottom, fraction):
    return sum (round (((top >> shift) & 255) * (1 - fraction) + ((bottom >> shift) & 255) * fraction) << shift
                for shift in (16, 8, 0))


def colour_distance (a, b):
    return max (abs (((a >> shift) & 255) - ((b >> shift) & 255)) for shift in (16, 8, 0))


def check_drawing (pixels):
    """Probes the tuner's idle drawing: nothing is in tune without input."""
    def at (x, y):
        return pixels[y][x]

    failures = []
    def probe (name, x, y, expected, tolerance):
        actual = at (x, y)
        if colour_distance (actual, expected) > tolerance:
            failures.append ("%s at editor (%d, %d) is #%06x, expected about #%06x" % (name, x, y, actual, expected))

    probe ("window background", 2, 2, BACKGROUND, 6)
    probe ("panel face", 20, 200, FACE, 14)
    # The screen (y 58..277) is a vertical gradient from screenTop to screenBottom.
    probe ("screen", 60, 90, blend (SCREEN_TOP, SCREEN_BOTTOM, (90 - 58) / 219), 6)

    # The idle gauge curve through its point at a quarter of the way along,
    # (159.5, 143.5); the stroke's brightest pixel near there.
    near = [at (x, y) for x in range (157, 163) for y in range (141, 147)]
    brightest = max (near, key=lambda c: sum ((c >> s) & 255 for s in (16, 8, 0)))
    if colour_distance (brightest, IDLE_LINE) > 20:
        failures.append ("gauge curve near editor (160, 144) is #%06x, expected about #%06x" % (brightest, IDLE_LINE))

    if failures:
        raise Failure ("; ".join (failures))


def menu_item_rows (pixels):
    """The middle row of each item's text in a pop-up menu's pixels.

    An item is a band of rows holding bright text pixels; separators are
    dim lines and do not count."""
    def is_text (colour):
        return sum ((colour >> shift) & 255 for shift in (16, 8, 0)) > 3 * 150

    text_rows = [y for y, row in enumerate (pixels) if sum (1 for c in row if is_text (c)) >= 3]
    bands = []
    for y in text_rows:
        if bands and y - bands[-1][1] <= 2:
            bands[-1][1] = y
        else:
            bands.append ([y, y])
    return [(top + bottom) // 2 for top, bottom in bands if bottom - top >= 4]


def run_smoke (session):
    session.start_display()
    session.make_prefix()

    settings_dir = os.path.join (session.app_data(), "Orvanta")
    settings_file = os.path.join (settings_dir, "Orvanta.settings")
    os.makedirs (settings_dir)
    seeded = state_for_reference (432.0)
    with open (settings_file, "w") as settings:
        settings.write (settings_xml ({ "filterState": seeded }))

    session.app_log = open (os.path.join (session.root, "app.log"), "wb")
    app = session.spawn (["wine", session.exe], cwd=os.path.dirname (session.exe),
                         stdout=session.app_log, stderr=subprocess.STDOUT)
    windows = session.wait_for ("the window titled Orvanta", lambda: session.find_windows ("^Orvanta$"), 90)
    window = windows[0]
    time.sleep (2.0)       # let the first paints and the notice strip settle

    x, y, width, height = session.geometry (window)
    log ("window at %d,%d size %dx%d" % (x, y, width, height))
    border = (width - EDITOR_WIDTH) // 2
    if border < 0 or border > 8:
        raise Failure ("window width %d does not fit a %d pixel editor" % (width, EDITOR_WIDTH))

    # The editor sits at the bottom of the content, below the title bar and
    # the mute notice that a first start shows.
    editor_x = x + border
    editor_y = y + height - border - EDITOR_HEIGHT
    if editor_y < y + border + TITLE_BAR_HEIGHT:
        raise Failure ("window height %d leaves no room for the editor" % height)
    pixels, _ = session.grab (editor_x, editor_y, EDITOR_WIDTH, EDITOR_HEIGHT)
    check_drawing (pixels)

    # The Options button in the title bar opens a pop-up menu window.
    options = (x + border + 8 + 30, y + border + TITLE_BAR_HEIGHT // 2)

    def close_settings_dialog():
        dialogs = session.find_windows ("^Audio/MIDI Settings$")
        if not dialogs:
            return False
        time.sleep (1.0)
        session.output (["xdotool", "windowfocus", "--sync", str (dialogs[0])])
        session.keys ("Escape")
        session.wait_for ("the settings dialog to close",
                          lambda: not session.find_windows ("^Audio/MIDI Settings$"), 20)
        return True

    def open_menu():
        """Opens the Options menu; returns its geometry and each item's text row.

        JUCE opens the menu under the pointer, and under a loaded Wine the
        button's release can reach the new menu and choose its first item,
        or close it; such an attempt is undone and made again."""
        for attempt in range (3):
            before = session.visible_toplevels()
            session.click (*options)
            popups = session.wait_for ("the Options menu", lambda: session.visible_toplevels() - before, 20)
            time.sleep (1.0)
            if close_settings_dialog():
                log ("the click on Options chose the first item at once; again")
                continue
            # The menu is the largest new window; the others are its shadows.
            menu = max (session.geometries (popups), key=lambda g: g[2] * g[3], default=None)
            if menu is None:
                log ("the Options menu closed again at once; again")
                continue
            menu_pixels, _ = session.grab (*menu)
            return menu, menu_item_rows (menu_pixels)
        raise Failure ("the Options menu did not stay open in three attempts")

    def click_item (index):
        menu, rows = open_menu()
        if len (rows) != 2:
            raise Failure ("the Options menu shows %d items, expected exactly 2" % len (rows))
        session.click (menu[0] + menu[2] // 2, menu[1] + rows[index])

    # The first item opens the settings dialog, which Escape closes.
    click_item (0)
    session.wait_for ("\"Audio/MIDI Settings\" from the first menu item",
                      lambda: session.find_windows ("^Audio/MIDI Settings$"), 20)
    close_settings_dialog()

    # The second resets the state: no dialog, the app runs on, and the
    # settings file ends up with 440 Hz instead of the seeded 432.
    click_item (1)
    time.sleep (2.0)
    if session.find_windows ("^Audio/MIDI Settings$"):
        raise Failure ("the second menu item opened the settings dialog")
    if app.poll() is not None:
        raise Failure ("the app exited after the second menu item (status %s)" % app.returncode)

    # Close button: the right-most title bar button.
    session.click (x + width - border - 15, y + border + TITLE_BAR_HEIGHT // 2)
    try:
        status = app.wait (timeout=60)
    except subprocess.TimeoutExpired:
        raise Failure ("the app did not exit within 60 s of its close button")
    if status != 0:
        raise Failure ("the app exited with status %d" % status)

    values = read_settings (settings_file)
    if "filterState" not in values:
        raise Failure ("no filterState in %s: %s" % (settings_file, values))
    reference = reference_in_state (values["filterState"])
    if reference != 440.0:
        raise Failure ("filterState holds a reference of %g Hz, expected 440 after the reset" % reference)
    log ("closed with status 0; filterState %s = 440 Hz" % values["filterState"])


def main():
    if len (sys.argv) != 2:
        sys.exit ("usage: wine-smoke.py Orvanta.exe")
    for tool in ("wine", "wineboot", "wineserver", "Xvfb", "xdotool", "xwininfo", "import", "convert"):
        if not shutil.which (tool):
            log ("FAIL: %s is not installed (tools/install-deps.sh --windows)" % tool)
            return 1

    # A test runner's timeout ends the test with SIGTERM; the session's
    # processes are still ended then.
    def stop (signal_number, frame):
        raise Failure ("stopped by signal %d" % signal_number)
    signal.signal (signal.SIGTERM, stop)

    session = WineSession (sys.argv[1])
    try:
        run_smoke (session)
    except (Failure, HarnessFailure, subprocess.CalledProcessError, subprocess.TimeoutExpired) as error:
        log ("FAIL: %s" % error)
        session.show_logs()
        return 1
    finally:
        session.finish()

    log ("Wine smoke test passed")
    return 0


if __name__ == "__main__":
    sys.exit (main())
