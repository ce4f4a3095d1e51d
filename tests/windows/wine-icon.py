#!/usr/bin/env python3
"""Checks under Wine that the window shows the icons from the executable's resources.

    tests/windows/wine-icon.py path/to/Orvanta.exe

JUCE's window class takes the large and the small icon from the icon groups
in the executable (32 and 16 pixels, each drawn for its size). The window
must keep them: an icon set at run time from one large image would replace
both. Wine's X11 driver hands the window's icons to X as _NET_WM_ICON, so
the test reads that property of the "Orvanta" window: exactly a 32 and a 16
pixel image, both of them Orvanta's (its teal cup, not Wine's stock icon).

It reuses the smoke test's Wine session: a fresh prefix on a display of its
own, every process ended by its PID. Exits 0 passed, 1 failed.
"""

import importlib.util
import os
import re
import subprocess
import sys
import time

spec = importlib.util.spec_from_file_location(
    "wine_smoke", os.path.join(os.path.dirname(os.path.abspath(__file__)), "wine-smoke.py"))
wine_smoke = importlib.util.module_from_spec(spec)
spec.loader.exec_module(wine_smoke)

Failure = wine_smoke.Failure
log = wine_smoke.log

# The cup's stroke in app/OrvantaIcon.svg, and how near an icon pixel must come to it.
CUP_TEAL = (0x58, 0xD8, 0xD0)
TOLERANCE = 40
WANTED_SIZES = [(32, 32), (16, 16)]


def icon_images(values):
    """Splits _NET_WM_ICON's cardinals (width, height, then ARGB pixels, repeated) into images."""
    images = []
    i = 0
    while i + 2 <= len(values):
        width, height = values[i], values[i + 1]
        pixels = values[i + 2:i + 2 + width * height]
        if width <= 0 or height <= 0 or len(pixels) != width * height:
            raise Failure("_NET_WM_ICON is malformed at cardinal %d (%d x %d)" % (i, width, height))
        images.append((width, height, pixels))
        i += 2 + width * height
    return images


def shows_the_cup(pixels):
    def near(argb):
        alpha = argb >> 24
        rgb = ((argb >> 16) & 255, (argb >> 8) & 255, argb & 255)
        return alpha > 200 and max(abs(a - b) for a, b in zip(rgb, CUP_TEAL)) <= TOLERANCE
    return sum(1 for p in pixels if near(p)) >= 3


def run_icon_check(session):
    session.start_display()
    session.make_prefix()
    session.app_log = open(os.path.join(session.root, "app.log"), "wb")
    session.spawn(["wine", session.exe], cwd=os.path.dirname(session.exe),
                  stdout=session.app_log, stderr=subprocess.STDOUT)
    windows = session.wait_for("the window titled Orvanta", lambda: session.find_windows("^Orvanta$"), 90)
    time.sleep(2.0)

    def icon_property():
        text = session.output(["xprop", "-id", str(windows[0]), "-notype", "-f", "_NET_WM_ICON", "32c",
                               "_NET_WM_ICON"])
        numbers = [int(n) for n in re.findall(r"\d+", text.partition("=")[2])]
        return numbers or None

    values = session.wait_for("_NET_WM_ICON on the Orvanta window", icon_property, 20)
    images = icon_images(values)
    sizes = [(w, h) for w, h, _ in images]
    log("the window's icons: %s" % sizes)
    if sorted(sizes) != sorted(WANTED_SIZES):
        raise Failure("the window's icons are %s, expected the resources' %s" % (sizes, WANTED_SIZES))
    for width, height, pixels in images:
        if not shows_the_cup(pixels):
            raise Failure("the %d x %d icon does not show Orvanta's cup" % (width, height))
    log("both icons are Orvanta's own, at 32 and 16 pixels")


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: wine-icon.py Orvanta.exe")
    session = wine_smoke.WineSession(sys.argv[1])
    try:
        run_icon_check(session)
    except (Failure, subprocess.CalledProcessError, subprocess.TimeoutExpired) as error:
        log("FAIL: %s" % error)
        session.show_logs()
        return 1
    finally:
        session.finish()
    log("Wine icon test passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
