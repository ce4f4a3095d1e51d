#!/usr/bin/env python3
"""Starts the Windows build under Wine and checks that it works as a program.

    tests/windows/wine-smoke.py --list
    tests/windows/wine-smoke.py --exe Orvanta.exe --geometry JSON --output DIR wine-smoke

Everything runs in a fresh temporary Wine prefix on a display of its own
(Xvfb), with a null ALSA device as the default so that Wine's audio opens,
and Wine's X11 driver set to unmanaged windows. The case:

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

The case window-icon reads the window's _NET_WM_ICON, through which Wine
shows X the window's icons: only images of the sizes the window class takes
from the executable's icon resources (32 pixels, and 16), the 32 pixel one
among them, each of them Orvanta's; an icon set at run time from the 256
pixel image would show as 256 pixels.

Exit status: 0 passed, 1 failed. Every process it starts is ended by its
PID; the prefix's wineserver is told to finish with `wineserver -k`.
"""

import os
import re
import time

from harness import geometry, processes, wine
from harness.app import SETTINGS_DIALOG_TITLE, WINDOW_TITLE, close_button_centre, options_button_centre
from harness.checks import Failure, log, wait_settled, wait_until
from harness.images import colour_distance
from harness.settings import read_settings, reference_in_state, state_for_reference, write_settings
from harness.wine_drawing import drawing_failures

# Wine takes each key through the same queue; keys sent back to back can be
# handled in the wrong window while focus is still moving.
KEY_SETTLE = 0.25


def menu_item_rows(shot):
    """The middle row of each item's text in a pop-up menu's pixels.

    An item is a band of rows holding bright text pixels; separators are
    dim lines and do not count."""
    text = shot.pixels.astype(int).sum(axis=2) > 3 * 150
    text_rows = [y for y in range(shot.height) if text[y].sum() >= 3]
    bands = []
    for y in text_rows:
        if bands and y - bands[-1][1] <= 2:
            bands[-1][1] = y
        else:
            bands.append([y, y])
    return [(top + bottom) // 2 for top, bottom in bands if bottom - top >= 4]


class SmokeRun:
    def __init__(self, session, display):
        self.session = session
        self.x = session.display
        self.display = display

    def click(self, x, y):
        self.x.move_pointer(x, y)
        time.sleep(wine.POINTER_SETTLE)
        self.x.xdotool("click", 1)

    def key(self, name, window=None):
        self.x.key(name, window=window)
        time.sleep(KEY_SETTLE)

    def dialogs(self):
        return self.x.find_windows(SETTINGS_DIALOG_TITLE)

    def close_settings_dialog(self):
        dialogs = self.dialogs()
        if not dialogs:
            return False
        wait_settled("the settings dialog to settle", lambda: self.x.geometry(dialogs[0]), 10)
        self.key("Escape", window=dialogs[0])
        wait_until("the settings dialog to close", lambda: not self.dialogs(), 20, 0.25)
        return True

    def open_menu(self, options, items):
        """Opens the Options menu; returns its geometry and each item's text row,
        once it shows that many items or has been given time to.

        JUCE opens the menu under the pointer, and under a loaded Wine the
        button's release can reach the new menu and choose its first item,
        or close it; such an attempt is undone and made again."""
        for attempt in range(3):
            before = self.x.top_levels()
            self.click(*options)
            self.x.wait_for_popup(before, "the Options menu", 20)
            # Whether the release chose an item shows only a moment later, as
            # a dialog that opens or a menu that closes: there is nothing
            # to wait for when neither happens.
            time.sleep(1.0)
            if self.close_settings_dialog():
                log("the click on Options chose the first item at once; again")
                continue
            try:
                menu, _ = self.x.wait_for_popup(before, "the Options menu", 1)
            except Failure:
                log("the Options menu closed again at once; again")
                continue
            # A menu can be mapped some frames before it is drawn whole.
            shot = self.session.look_until("menu", lambda look: len(menu_item_rows(look.crop(*menu))) == items, 10)
            return menu, menu_item_rows(shot.crop(*menu))
        raise Failure("the Options menu did not stay open in three attempts")

    def click_item(self, options, index, items=2):
        menu, rows = self.open_menu(options, items)
        if len(rows) != items:
            raise Failure("the Options menu shows %d items, expected exactly %d" % (len(rows), items))
        self.click(menu[0] + menu[2] // 2, menu[1] + rows[index])


def case_wine_smoke(args, session):
    """The Windows build under Wine: it draws, its Options menu works and closing saves the state."""
    prefix = wine.make_prefix(session)
    display = args.geometry
    run = SmokeRun(session, display)

    settings_file = os.path.join(prefix.app_data(), "Orvanta", "Orvanta.settings")
    write_settings(settings_file, {"filterState": state_for_reference(432.0)})

    app = prefix.start([os.path.abspath(args.exe)], log_what="app", cwd=os.path.dirname(os.path.abspath(args.exe)))
    window = session.display.wait_for_window(WINDOW_TITLE, 90, app)
    x, y, width, height = wait_settled("the window's size", lambda: session.display.geometry(window), 20, 0.25)
    log("window at %d,%d size %dx%d" % (x, y, width, height))
    border = (width - display.editor_width) // 2
    if border < 0 or border > 8:
        raise Failure("window width %d does not fit a %d pixel editor" % (width, display.editor_width))

    # The editor sits at the bottom of the content, below the title bar and
    # the mute notice that a first start shows.
    editor_x = x + border
    editor_y = y + height - border - display.editor_height
    if editor_y < y + border + display.title_bar_height:
        raise Failure("window height %d leaves no room for the editor" % height)

    def editor_shot(keep=False):
        shot = session.screenshot("editor", keep)
        return shot.crop(editor_x, editor_y, display.editor_width, display.editor_height)

    # The first paints land a while after the window is mapped.
    started = time.monotonic()
    failures = [None]

    def drawn():
        failures[0] = drawing_failures(display, editor_shot())
        return not failures[0]

    try:
        wait_until("the tuner's drawing", drawn, 30, 0.25)
    except Failure:
        editor_shot(keep=True)
        raise Failure("; ".join(failures[0]))
    log("measured: the tuner's drawing shows %.1f s after the window" % (time.monotonic() - started))
    log("ok: the idle drawing has its background, face, screen and gauge line")

    # The Options button in the title bar opens a pop-up menu window.
    options = options_button_centre(display, (x, y), border)

    # The first item opens the settings dialog, which Escape closes.
    run.click_item(options, 0)
    wait_until("\"Audio/MIDI Settings\" from the first menu item", run.dialogs, 20, 0.25)
    run.close_settings_dialog()
    log("ok: the first Options item opens \"Audio/MIDI Settings\"")

    # The second resets the state: no dialog, the app runs on, and the
    # settings file ends up with 440 Hz instead of the seeded 432.
    run.click_item(options, 1)
    # A dialog that should not open, or an exit that should not happen, gives
    # nothing to wait for: the app is given a while in which either would show.
    time.sleep(2.0)
    if run.dialogs():
        raise Failure("the second menu item opened the settings dialog")
    if app.poll() is not None:
        raise Failure("the app exited after the second menu item (status %s)" % app.returncode)

    # Close button: the right-most title bar button.
    run.click(*close_button_centre(display, (x, y, width), border))
    status = processes.wait_for_exit(app, "the app after its close button", 60)
    if status != 0:
        raise Failure("the app exited with status %d" % status)

    values = read_settings(settings_file)
    if "filterState" not in values:
        raise Failure("no filterState in %s: %s" % (settings_file, values))
    reference = reference_in_state(values["filterState"])
    if reference != 440.0:
        raise Failure("filterState holds a reference of %g Hz, expected 440 after the reset" % reference)
    log("ok: closed with status 0; filterState %s = 440 Hz" % values["filterState"])


# The cup's teal in app/OrvantaIcon.svg, and how near an icon pixel must come to it.
ICON_TEAL = (0x58, 0xD8, 0xD0)
# The sizes of the icon resources that the window class takes: the large icon
# at the system's icon size, the small one at 16 pixels.
RESOURCE_ICON_SIZES = {(32, 32), (16, 16)}
LARGE_ICON_SIZE = (32, 32)


def icon_images(values):
    """Splits _NET_WM_ICON's cardinals (width, height, then ARGB pixels, repeated) into images;
    an image cut short (xprop shortens long values) keeps its size with the pixels there are."""
    images = []
    i = 0
    while i + 2 <= len(values):
        width, height = values[i], values[i + 1]
        if width <= 0 or height <= 0:
            raise Failure("_NET_WM_ICON is malformed at cardinal %d (%d x %d)" % (i, width, height))
        images.append((width, height, values[i + 2:i + 2 + width * height]))
        i += 2 + width * height
    return images


def shows_the_cup(pixels):
    def near(argb):
        rgb = ((argb >> 16) & 255, (argb >> 8) & 255, argb & 255)
        return argb >> 24 > 200 and colour_distance(rgb, ICON_TEAL) <= 40
    return sum(1 for p in pixels if near(p)) >= 3


def case_window_icon(args, session):
    """The window keeps the icons its class took from the executable's resources (32 and 16 pixels,
    each drawn for its size), which Wine hands to X as _NET_WM_ICON; the 256 pixel image set at
    run time would replace them."""
    prefix = wine.make_prefix(session)
    app = prefix.start([os.path.abspath(args.exe)], log_what="app", cwd=os.path.dirname(os.path.abspath(args.exe)))
    window = session.display.wait_for_window(WINDOW_TITLE, 90, app)

    def icon_values():
        text = session.display.run("xprop", "-id", window, "-notype", "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON",
                                   check=False)
        values = [int(n) for n in re.findall(r"\d+", text.partition("=")[2])]
        return values or None

    images = icon_images(wait_until("_NET_WM_ICON on the Orvanta window", icon_values, 20, 0.25))
    sizes = sorted((w, h) for w, h, _ in images)
    log("the window's icons: %s" % sizes)
    if not set(sizes) <= RESOURCE_ICON_SIZES or LARGE_ICON_SIZE not in sizes:
        raise Failure("the window's icons are %s, expected the resources' %s with the large one, %s"
                      % (sizes, sorted(RESOURCE_ICON_SIZES), LARGE_ICON_SIZE))
    for width, height, pixels in images:
        if len(pixels) != width * height or not shows_the_cup(pixels):
            raise Failure("the %d x %d icon is not Orvanta's (no teal cup)" % (width, height))
    log("ok: the window shows Orvanta's own icons from the resources")
    processes.stop(app)


CASES = {
    "wine-smoke": case_wine_smoke,
    "window-icon": case_window_icon,
}


def add_arguments(parser):
    parser.add_argument("--exe", help="the Windows build's Orvanta.exe")
    parser.add_argument("--geometry", type=geometry.load, help="display-geometry.json from the native build")


if __name__ == "__main__":
    wine.run_cases(CASES, __doc__, add_arguments, required=("exe", "geometry"))
