"""Words on the screen, read with tesseract (Debian's tesseract-ocr), for
checks that only text can show: which note the display names, which entries
a list in a dialog offers and in which order, what a page of the installer
says. Every end-to-end script reads text through here, so that tesseract is
run in one place. Font rasterising varies, so what is read is compared
loosely (close_to, letters_and_digits), never pixel for pixel."""

import difflib
import os
import re
import subprocess
import tempfile

from PIL import Image, ImageOps

from . import packages
from .checks import Failure

# Small interface text is read far better when enlarged first.
SCALE = 3


# The OCR program, and the Debian package it comes from.
PROGRAMS = {"tesseract": "tesseract-ocr"}


class Line:
    """One line of text and its box, in the pixels of the shot it was read from."""

    def __init__(self, words, boxes):
        self.words = words
        self.text = " ".join(words)
        self.boxes = boxes
        self.x = min(b[0] for b in boxes)
        self.y = min(b[1] for b in boxes)
        self.right = max(b[0] + b[2] for b in boxes)
        self.bottom = max(b[1] + b[3] for b in boxes)

    def word_box(self, word):
        """The box of the first word that reads as word, or None."""
        for text, box in zip(self.words, self.boxes):
            if close_to(text, word):
                return box
        return None

    def __repr__(self):
        return "%r at (%d, %d)" % (self.text, self.x, self.y)


def _tesseract(image, psm, output):
    """What tesseract prints for a Pillow image, in its page segmentation
    mode psm: plain text, or with output "tsv" a table of words and boxes."""
    packages.expect_programs(PROGRAMS)
    with tempfile.TemporaryDirectory(prefix="orvanta-ocr-") as folder:
        path = os.path.join(folder, "shot.png")
        image.save(path)
        # One thread: on a small image, and on a machine whose cores are busy,
        # tesseract's threads cost far more than they give.
        result = subprocess.run(["tesseract", path, "-", "--psm", str(psm)] + ([output] if output else []),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60,
                                env=dict(os.environ, OMP_THREAD_LIMIT="1"))
    if result.returncode != 0:
        raise Failure("tesseract failed: %s" % result.stderr.decode(errors="replace").strip())
    return result.stdout.decode(errors="replace")


def _enlarged(image, scale):
    return image.resize((round(image.width * scale), round(image.height * scale)), Image.LANCZOS)


def read_lines(shot):
    """The lines of text in a screenshot (or a crop of one) of light text on a
    dark ground, as the tuner and JUCE's dialogs draw it, top to bottom."""
    # Dark text on a light ground, as tesseract expects; one block of text.
    image = _enlarged(ImageOps.invert(Image.fromarray(shot.pixels).convert("L")), SCALE)
    table = _tesseract(image, 6, "tsv")

    grouped = {}
    for row in table.splitlines()[1:]:
        fields = row.split("\t")
        if len(fields) != 12 or fields[0] != "5" or not fields[11].strip():
            continue
        key = tuple(int(f) for f in fields[1:5])
        box = tuple(int(f) // SCALE for f in fields[6:10])
        words, boxes = grouped.setdefault(key, ([], []))
        words.append(fields[11].strip())
        boxes.append(box)
    lines = [Line(words, boxes) for words, boxes in grouped.values()]
    return sorted(lines, key=lambda line: (line.y, line.x))


def normalised(text):
    """Text without what a check mark, an arrow or a frame reads as at either end."""
    return re.sub(r"^[^A-Za-z0-9(]+|[^A-Za-z0-9)]+$", "", " ".join(text.split()))


def close_to(read, expected, ratio=0.9):
    """Whether text read off the screen is the expected text, allowing for a
    misread letter or two in a long one."""
    read, expected = normalised(read), normalised(expected)
    return read == expected or difflib.SequenceMatcher(None, read, expected).ratio() >= ratio


def read_page(shot, scale):
    """The text of a screenshot of a window drawn in dark text on a light
    ground, as Wine draws Windows' own dialogs, enlarged scale times first,
    with its whitespace made single spaces. Tesseract finds the page's
    columns and blocks itself."""
    image = _enlarged(Image.fromarray(shot.pixels), scale)
    return " ".join(_tesseract(image, 3, None).split())


def letters_and_digits(text):
    """Text as read_page's is compared: lower case, letters and digits only,
    since OCR takes a dot or a space for something else now and then."""
    return re.sub(r"[^0-9a-z]", "", text.lower())


def shows(read, phrase):
    """Whether text read off the screen holds phrase, compared as letters_and_digits."""
    return letters_and_digits(phrase) in letters_and_digits(read)
