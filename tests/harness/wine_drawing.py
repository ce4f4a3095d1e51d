"""The tuner's drawing as the Windows build shows it under Wine, whose text
and curve rendering differ a little from the Linux build's: the idle
drawing's probes, and the note name read off the screen."""

from . import ocr
from .checks import expect
from .images import colour_distance, hex_colour

# How near the note name's brightest pixel must come to the colour it is
# drawn in: the inside of a 52 pixel bold letter is covered whole, so it is
# the colour itself.
NOTE_COLOUR_TOLERANCE = 8


def drawing_failures(display, shot):
    """What is wrong with the tuner's idle drawing in a screenshot of the editor:
    nothing is in tune without input."""
    failures = []
    for name, tolerance in (("background", 6), ("face", 14), ("screen", 6)):
        x, y = display.probe(name)
        actual, expected = shot.pixel(x, y), display.probe_colour(name)
        if colour_distance(actual, expected) > tolerance:
            failures.append("%s at editor (%d, %d) is %s, expected about %s"
                            % (name, x, y, hex_colour(actual), hex_colour(expected)))

    # The idle gauge curve a quarter of the way along: the stroke's brightest
    # pixel near there.
    x, y = display.probe("gaugeLine")
    near = [shot.pixel(px, py) for px in range(x - 2, x + 4) for py in range(y - 2, y + 4)]
    brightest = max(near, key=sum)
    if colour_distance(brightest, display.probe_colour("gaugeLine")) > 20:
        failures.append("gauge curve near editor (%d, %d) is %s, expected about %s"
                        % (x, y, hex_colour(brightest), hex_colour(display.probe_colour("gaugeLine"))))
    return failures


def read_note(display, shot, origin):
    """The display's big note name as OCR reads it in a screenshot, origin
    being the editor's top-left on the screen: the first word of the line
    that holds the cents readout ("ct"), which the name sits beside. Returns
    (name, its box on the screen as (x, y, width, height), every line read);
    name and box are None when no line holds the readout."""
    x, y, w, h = display.data["screenArea"]
    left, top = origin[0] + x, origin[1] + y
    lines = ocr.read_lines(shot.crop(left, top, w, h))
    readouts = [line for line in lines if line.words[-1] == "ct"]
    if not readouts:
        return None, None, lines
    bx, by, bw, bh = readouts[0].boxes[0]
    return ocr.normalised(readouts[0].words[0]), (left + bx, top + by, bw, bh), lines


def expect_note(display, shot, origin, name, colour):
    """The display shows the note called name, drawn in colour (an (r, g,
    b)): the brightest pixel of its word, inside a letter, is that colour.
    The display draws the ball and the note in one colour, so a caller that
    has checked the ball passes the ball's pixel as it shows."""
    shown, box, lines = read_note(display, shot, origin)
    read = "; ".join(line.text for line in lines)
    expect(shown == name, "the display shows the note \"%s\" (read: %s)" % (name, read))
    bx, by, bw, bh = box
    brightest = max((shot.pixel(px, py) for px in range(bx, bx + bw) for py in range(by, by + bh)), key=sum)
    expect(colour_distance(brightest, colour) <= NOTE_COLOUR_TOLERANCE,
           "the note \"%s\" is drawn in %s (its brightest pixel is %s)"
           % (name, hex_colour(colour), hex_colour(brightest)))
