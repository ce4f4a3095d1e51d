#!/usr/bin/env python3
"""The web fonts the build subsets for the page: each holds every character
that display-geometry.json says the display draws, with the outline and the
advance of the typeface the desktop draws with, as WOFF2, beside its licence.

    web_fonts_test.py --list
    web_fonts_test.py --geometry JSON --fonts WEB_FONTS_DIR --originals FONT_DIR --output DIR CASE

Exit status: 0 passed, 1 failed.
"""

import os

from harness import cases, geometry
from harness.checks import expect, log

FACES = ("DejaVuSans", "DejaVuSans-Bold")
LICENCE = "LICENSE-DejaVu.txt"


def expect_subset_of(face, characters, fonts, originals):
    """The face's subset draws each character as the face itself does, and
    holds little more than those characters."""
    # Imported here, so that --list, which configuring runs, needs no fonttools.
    from fontTools.ttLib import TTFont

    subset = TTFont(os.path.join(fonts, face + ".woff2"))
    original = TTFont(os.path.join(originals, face + ".ttf"))
    expect(subset.flavor == "woff2", "%s.woff2 is WOFF2 (%s)" % (face, subset.flavor))

    subset_map, original_map = subset.getBestCmap(), original.getBestCmap()
    missing = [c for c in characters if ord(c) not in subset_map]
    expect(not missing, "%s has a glyph for each of the %d characters the display draws (missing: %s)"
           % (face, len(characters), "".join(missing)))

    def drawn(font, name):
        return list(font["glyf"][name].getCoordinates(font["glyf"])[0])

    pairs = [(c, subset_map[ord(c)], original_map[ord(c)]) for c in characters]
    advances = [c for c, ours, theirs in pairs if subset["hmtx"][ours] != original["hmtx"][theirs]]
    expect(not advances, "%s advances each character as the typeface does (others: %s)" % (face, "".join(advances)))
    outlines = [c for c, ours, theirs in pairs if drawn(subset, ours) != drawn(original, theirs)]
    expect(not outlines, "%s has the typeface's outline of each character (others: %s)" % (face, "".join(outlines)))

    # A subset, not the whole face: far fewer glyphs than the original.
    held = len(subset.getGlyphOrder())
    expect(held <= 2 * len(characters) + 8, "%s is a subset: %d glyphs for %d characters, of the typeface's %d"
           % (face, held, len(characters), len(original.getGlyphOrder())))


def case_web_fonts(args, session):
    """Both faces' subsets hold what the display draws, drawn as the desktop
    draws it, and the typeface's licence lies beside them."""
    characters = args.geometry.glyphs
    expect(characters, "display-geometry.json lists the characters the display draws (%d)" % len(characters))
    log("the display draws: %s" % characters)
    for face in FACES:
        expect_subset_of(face, characters, args.fonts, args.originals)

    licence = os.path.join(args.fonts, LICENCE)
    expect(os.path.isfile(licence), "%s lies beside the subsets" % LICENCE)
    with open(licence, errors="replace") as f:
        expect("Bitstream Vera" in f.read(), "%s is the typeface's licence" % LICENCE)


CASES = {
    "web-fonts": case_web_fonts,
}


def add_arguments(parser):
    parser.add_argument("--geometry", type=geometry.load, help="display-geometry.json from the build")
    parser.add_argument("--fonts", help="the build's web-fonts folder")
    parser.add_argument("--originals", help="the folder of the typeface's TrueType files")


if __name__ == "__main__":
    cases.run(CASES, __doc__, add_arguments=add_arguments, required=("geometry", "fonts", "originals"),
              start_x=False)
