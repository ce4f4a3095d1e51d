"""The tuner's idle drawing as the Windows build shows it under Wine, whose
text and curve rendering differ a little from the Linux build's."""

from .images import colour_distance, hex_colour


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
