"""A private X display (Xvfb) and what a person does on it, through xdotool."""

import os
import select
import subprocess

from . import processes
from .checks import Failure, wait_until
from .images import Screenshot

# How wide each of the windows is that JUCE draws a pop-up's drop shadow in
# (12 pixels, seen on Xvfb natively and under Wine), with a margin.
SHADOW_STRIP_WIDTH = 16


class XDisplay:
    """A running Xvfb. Its name (":12") goes into DISPLAY."""

    def __init__(self, process, name, width, height, pipe):
        self.process = process
        self.name = name
        self.width = width
        self.height = height
        self._pipe = pipe

    def env(self, base=None):
        env = dict(os.environ if base is None else base)
        env["DISPLAY"] = self.name
        env.pop("XAUTHORITY", None)
        env.pop("WAYLAND_DISPLAY", None)
        return env

    def run(self, *args, timeout=10, check=True):
        return processes.run(args, env=self.env(), timeout=timeout, check=check)

    def xdotool(self, *args):
        return self.run("xdotool", *args)

    # Windows -----------------------------------------------------------------
    def find_windows(self, title_pattern):
        """The visible windows whose title matches the regular expression, as id strings."""
        return self.run("xdotool", "search", "--onlyvisible", "--name", title_pattern, check=False).split()

    def wait_for_window(self, title_pattern, timeout, process=None):
        """The first visible window whose title matches; fails early if process exits."""
        def found():
            if process is not None and process.poll() is not None:
                raise Failure("the program exited with status %d before its window %r opened"
                              % (process.returncode, title_pattern))
            ids = self.find_windows(title_pattern)
            return ids[0] if ids else None
        return wait_until("a window titled %r" % title_pattern, found, timeout, 0.1)

    def geometry(self, window):
        """(x, y, width, height) of a window, its frame included."""
        out = self.xdotool("getwindowgeometry", "--shell", window)
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def top_levels(self):
        """The ids of the viewable top-level windows: pop-up menus and their
        shadows have no title to search for, but are top-level windows."""
        found = set()
        for line in self.run("xwininfo", "-root", "-children").splitlines():
            words = line.split()
            if words and words[0].startswith("0x"):
                found.add(words[0])
        return {w for w in found if "IsViewable" in self.run("xwininfo", "-id", w, check=False)}

    def wait_for_popup(self, before, what, timeout=10):
        """Waits for a pop-up (a menu, a combo box's list) to be mapped: a new
        viewable top-level window, not in before, wider and taller than a drop
        shadow's strip. JUCE draws a pop-up's shadow in top-level windows of
        its own, which can be mapped before the pop-up itself. Returns the
        pop-up's geometry, and the new windows then mapped, which close with it."""
        def popup():
            shown = {}
            for window in self.top_levels() - before:
                try:
                    shown[window] = self.geometry(window)
                except Failure:  # closed since it was listed
                    pass
            area = max(shown.values(), key=lambda g: g[2] * g[3], default=None)
            return (area, set(shown)) if area and min(area[2], area[3]) > SHADOW_STRIP_WIDTH else None

        return wait_until(what, popup, timeout, 0.05)

    # Pointer and keys --------------------------------------------------------
    def pointer(self):
        out = self.xdotool("getmouselocation", "--shell")
        here = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(here["X"]), int(here["Y"])

    def move_pointer(self, x, y):
        """Moves the pointer and waits until it is there; `mousemove --sync`
        would wait forever for a move to where the pointer already is."""
        if self.pointer() != (int(x), int(y)):
            self.xdotool("mousemove", "--sync", int(x), int(y))

    def click(self, x, y, button=1):
        self.move_pointer(x, y)
        self.xdotool("click", button)

    def drag(self, start, end, steps=8):
        """Presses the first button at start, moves to end in steps, releases there."""
        self.move_pointer(*start)
        self.xdotool("mousedown", 1)
        for i in range(1, steps + 1):
            self.xdotool("mousemove", "--sync",
                         round(start[0] + (end[0] - start[0]) * i / steps),
                         round(start[1] + (end[1] - start[1]) * i / steps))
        self.xdotool("mouseup", 1)

    def key(self, *names, window=None):
        if window is not None:
            self.xdotool("windowfocus", "--sync", window)
        self.xdotool("key", *names)

    # Pixels ------------------------------------------------------------------
    def screenshot(self):
        return Screenshot.grab(self.name)


def start_xvfb(width, height, log_file, timeout=20):
    """Starts Xvfb on a free display number it picks itself, and returns it
    once it accepts clients."""
    read_end, write_end = os.pipe()
    try:
        process = processes.start(
            ["Xvfb", "-displayfd", write_end, "-screen", "0", "%dx%dx24" % (width, height), "-nolisten", "tcp",
             "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=log_file)
    finally:
        os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        ready, _, _ = select.select([read_end], [], [], timeout)
        chunk = os.read(read_end, 16) if ready else b""
        if not chunk:
            os.close(read_end)
            processes.stop(process)
            raise Failure("Xvfb did not start within %d s" % timeout)
        number += chunk
    # Xvfb writes its number again at each server generation and may stop if
    # it cannot, so the pipe stays open as long as it runs.
    return XDisplay(process, ":" + number.decode().strip(), width, height, read_end)


def stop_xvfb(display):
    if display is None:
        return
    processes.stop(display.process)
    if display._pipe is not None:
        os.close(display._pipe)
        display._pipe = None
