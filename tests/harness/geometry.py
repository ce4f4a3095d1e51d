"""The display's numbers as the application itself computes them, read from
the display-geometry.json that the build writes: the palette, where the ball
sits, the probe points with the colours expected there, and the thresholds."""

import json

from .images import colour


class DisplayGeometry:
    def __init__(self, data):
        self.data = data
        self.editor_width = data["editor"]["width"]
        self.editor_height = data["editor"]["height"]
        self.notice_height = data["notice"]["height"]
        # (x, y, width, height) on the strip, which is as wide as the editor.
        self.notice_button = tuple(data["notice"]["settingsButton"])
        self.title_bar_height = data["titleBar"]["height"]
        # (x, y, width, height) in the window's title bar.
        self.options_button = tuple(data["titleBar"]["optionsButton"])
        self.notice_colour = colour(int(data["notice"]["colour"], 16))
        self.thresholds = data["thresholds"]
        self.palette = {name: colour(int(value, 16)) for name, value in data["palette"].items()}
        self.reference_control = tuple(data["referenceControl"])
        # Every character the display draws, in one string.
        self.glyphs = data["glyphs"]
        self._balls = {float(ball["cents"]): ball for ball in data["balls"]}
        self._probes = data["probes"]

    def __getitem__(self, colour_name):
        """A palette colour by its name in the code, as (r, g, b)."""
        return self.palette[colour_name]

    def ball_centre(self, cents):
        """The pixel at the ball's centre for a reading of cents."""
        x, y = self._ball(cents)["centre"]
        return int(x), int(y)

    def ball_colour(self, cents):
        return colour(int(self._ball(cents)["colour"], 16))

    def probe(self, name):
        """A probe point of the idle display, in editor pixels."""
        x, y = self._probes[name]["point"]
        return int(x), int(y)

    def probe_colour(self, name):
        """The colour the idle display shows at a probe point."""
        return colour(int(self._probes[name]["colour"], 16))

    def reference_grab(self):
        """A point inside the reference control, where a drag starts."""
        x, y, w, h = self.reference_control
        return x + w // 2, y + h // 2

    def _ball(self, cents):
        if float(cents) not in self._balls:
            raise KeyError("display-geometry.json has no ball at %g cents (it has %s)"
                           % (cents, sorted(self._balls)))
        return self._balls[float(cents)]


def load(path):
    with open(path) as f:
        return DisplayGeometry(json.load(f))
