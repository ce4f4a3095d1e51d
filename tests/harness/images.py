"""Screenshots as numpy arrays of RGB bytes, and colour arithmetic."""

import numpy
from PIL import Image, ImageGrab


class Screenshot:
    """One capture of a display, or part of one: pixels[y, x] is (r, g, b)."""

    def __init__(self, pixels):
        self.pixels = pixels

    @classmethod
    def grab(cls, display_name):
        return cls(numpy.asarray(ImageGrab.grab(xdisplay=display_name).convert("RGB")))

    @classmethod
    def load(cls, path):
        with Image.open(path) as image:
            return cls(numpy.asarray(image.convert("RGB")))

    @property
    def width(self):
        return self.pixels.shape[1]

    @property
    def height(self):
        return self.pixels.shape[0]

    def pixel(self, x, y):
        return tuple(int(c) for c in self.pixels[int(y), int(x)])

    def crop(self, x, y, w, h):
        return Screenshot(self.pixels[int(y):int(y) + int(h), int(x):int(x) + int(w)])

    def same_as(self, other):
        return numpy.array_equal(self.pixels, other.pixels)

    def save(self, path):
        Image.fromarray(self.pixels).save(path)


def colour(value):
    """An (r, g, b) tuple from 0xRRGGBB, 0xAARRGGBB or "#rrggbb"."""
    if isinstance(value, str):
        value = int(value.lstrip("#"), 16)
    return ((value >> 16) & 255, (value >> 8) & 255, value & 255)


def colour_distance(a, b):
    return max(abs(int(x) - int(y)) for x, y in zip(a, b))


def mix(a, b, proportion):
    return tuple(round(x + (y - x) * proportion) for x, y in zip(a, b))


def hex_colour(c):
    return "#%02x%02x%02x" % tuple(c)
