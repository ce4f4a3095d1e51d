"""The web fonts the build subsets for the page: each holds every character
that display-geometry.json says the display draws, with the outline and the
advance of the typeface the desktop draws with, as WOFF2, beside its licence.

    web_fonts_test.py DISPLAY_GEOMETRY_JSON WEB_FONTS_DIR FONT_DIR
"""

import json
import pathlib
import sys

from fontTools.ttLib import TTFont

FACES = ("DejaVuSans", "DejaVuSans-Bold")


def check_face(face, glyphs, fonts, originals):
    problems = []
    subset = TTFont(fonts / f"{face}.woff2")
    original = TTFont(originals / f"{face}.ttf")

    if subset.flavor != "woff2":
        problems.append(f"{face}: flavour {subset.flavor}, not woff2")

    subset_map = subset.getBestCmap()
    original_map = original.getBestCmap()

    for character in glyphs:
        name = subset_map.get(ord(character))
        if name is None:
            problems.append(f"{face}: no glyph for {character!r}")
            continue

        original_name = original_map[ord(character)]
        if subset["hmtx"][name] != original["hmtx"][original_name]:
            problems.append(f"{face}: {character!r} advances differently")

        drawn = subset["glyf"][name].getCoordinates(subset["glyf"])[0]
        expected = original["glyf"][original_name].getCoordinates(original["glyf"])[0]
        if list(drawn) != list(expected):
            problems.append(f"{face}: {character!r} has another outline")

    # A subset, not the whole face: far fewer glyphs than the original.
    if len(subset.getGlyphOrder()) > 2 * len(glyphs) + 8:
        problems.append(f"{face}: {len(subset.getGlyphOrder())} glyphs for {len(glyphs)} characters")

    return problems


def main():
    geometry, fonts, originals = (pathlib.Path(arg) for arg in sys.argv[1:4])
    glyphs = json.loads(geometry.read_text())["glyphs"]

    problems = [] if glyphs else ["display-geometry.json lists no glyphs"]
    for face in FACES:
        problems += check_face(face, glyphs, fonts, originals)

    licence = fonts / "LICENSE-DejaVu.txt"
    if not licence.is_file() or "Bitstream Vera" not in licence.read_text():
        problems.append(f"{licence} is missing or is not the typeface's licence")

    for problem in problems:
        print(problem)
    print(f"{len(glyphs)} characters in {', '.join(FACES)}: " + ("ok" if not problems else "FAILED"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
