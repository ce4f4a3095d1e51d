"""The application's "Audio/MIDI Settings" dialog as a person uses it: its
rows found by their captions, read off the screen, and an entry of a row's
list chosen by clicking on it where it reads. No position in the dialog is
assumed: JUCE lays its rows out by the device type in use."""

import time

from . import ocr
from .checks import Failure, log, wait_until

# The rows, as JUCE captions them for a type with inputs and outputs of its own.
TYPE_ROW, OUTPUT_ROW, INPUT_ROW = "Audio device type:", "Output:", "Input:"
# The standalone wrapper's row above them, whose toggle reads "Mute audio input".
MUTE_ROW = "Feedback Loop:"
# JUCE's alert for a device that fails to open, chosen in the dialog.
OPEN_ERROR_TITLE = "^Error when trying to open audio device!$"


def read_lines_until(app, label, area, complete, timeout=15.0):
    """The lines OCR reads in an area of the screen once complete(lines) holds,
    or the last reading after timeout seconds, for the caller to check: a
    window is mapped before it is painted, and a dialog lays itself out again
    after a device change."""
    started = time.monotonic()
    while True:
        shot = app.session.look_until_steady(label, lambda look: look.crop(*area), timeout=5)
        lines = [line for line in ocr.read_lines(shot.crop(*area)) if ocr.normalised(line.text)]
        if complete(lines) or time.monotonic() - started > timeout:
            break
        time.sleep(0.2)
    read = "; ".join(line.text for line in lines)
    log("measured: %s read after %.2f s: %s" % (label, time.monotonic() - started, read))
    return lines


def find_row(lines, caption):
    """The line that starts with caption, or None."""
    for line in lines:
        if ocr.close_to(" ".join(line.words[:len(caption.split())]), caption):
            return line
    return None


def row_shows(lines, caption, entry):
    """Whether the row captioned caption shows entry, by its first word: a
    list's box may cut a long entry short."""
    row = find_row(lines, caption)
    first = next(word for word in entry.split() if ocr.letters_and_digits(word))
    return row is not None and ocr.shows(" ".join(row.words[len(caption.split()):]), first)


def find_entry(lines, entry):
    """The line of a list that reads as entry, or None."""
    for line in lines:
        if ocr.close_to(line.text, entry):
            return line
    return None


class SettingsDialog:
    """The dialog, opened from the Options menu; a `with` block closes it."""

    def __init__(self, app):
        self.app = app
        self.window = None

    def __enter__(self):
        self.app.choose_option(0)
        self.window = self.app.find_dialog()
        return self

    def __exit__(self, *exc):
        if self.window is not None and not self.app.dialog_gone():
            self.app.close_dialog(self.window)
        return False

    def rows(self, captions, label="settings-dialog"):
        """The dialog's area on the screen and its lines, once a row shows for each of captions."""
        area = self.app.settled_geometry(self.window)
        lines = read_lines_until(self.app, label, area, lambda lines: all(find_row(lines, c) for c in captions))
        missing = [caption for caption in captions if find_row(lines, caption) is None]
        if missing:
            raise Failure("the settings dialog shows no row %s" % ", ".join('"%s"' % c for c in missing))
        return area, lines

    def click_row(self, caption, label):
        """Clicks what the row captioned caption shows after its caption, where
        it reads: on the mute row, the toggle's box and text."""
        area, lines = self.rows([caption], label)
        row = find_row(lines, caption)
        boxes = row.boxes[len(caption.split()):]
        if not boxes:
            raise Failure("the row \"%s\" shows nothing after its caption (%r)" % (caption, row.text))
        left, right = min(x for x, _, _, _ in boxes), max(x + w for x, _, w, _ in boxes)
        top, bottom = min(y for _, y, _, _ in boxes), max(y + h for _, y, _, h in boxes)
        self.app.click(area[0] + (left + right) // 2, area[1] + (top + bottom) // 2)

    def choose(self, caption, entry, label):
        """Opens the list on the row captioned caption by clicking on the row's
        box, and clicks its entry that reads as entry; waits for the list to
        close and for the row to show the entry, or for JUCE's alert that the
        device failed to open."""
        x, y = self.row_box(caption, label)
        before = self.app.x.top_levels()
        self.app.click(x, y)
        popup, windows = self.app.x.wait_for_popup(before, "the list of \"%s\"" % caption)
        entries = read_lines_until(self.app, label + "-list", popup, lambda lines: find_entry(lines, entry))
        line = find_entry(entries, entry)
        if line is None:
            self.app.x.key("Escape")
            raise Failure("the list of \"%s\" has no \"%s\" (%s)" % (caption, entry, [e.text for e in entries]))
        self.app.click(popup[0] + (line.x + line.right) // 2, popup[1] + (line.y + line.bottom) // 2)
        # A device that fails to open brings up JUCE's modal alert as the list closes.
        wait_until("the list of \"%s\" to close" % caption,
                   lambda: not (self.app.x.top_levels() & windows) or self.open_error_alert(), 10, 0.05)
        if not self.app.is_running():
            raise Failure("the app exited with status %d once \"%s\" was chosen as \"%s\""
                          % (self.app.process.returncode, entry, caption))
        # The row shows what was chosen, or JUCE alerts that the device failed to open.
        area = self.app.settled_geometry(self.window)
        lines = read_lines_until(self.app, label + "-chosen", area,
                                 lambda lines: row_shows(lines, caption, entry) or self.open_error_alert())
        if self.open_error_alert():
            log("chose \"%s\" as \"%s\": JUCE alerts that it failed to open" % (entry, caption))
        elif not row_shows(lines, caption, entry):
            raise Failure("the row \"%s\" does not show \"%s\" once chosen" % (caption, entry))
        else:
            log("chose \"%s\" as \"%s\"" % (entry, caption))

    def row_box(self, caption, label):
        """A point on the screen inside the box of the row captioned caption.
        OCR reads a row's caption and its box's text together, but drops a
        whole row whose box shows JUCE's "<< none >>"; the captions alone,
        right-aligned in a column left of the boxes, read well. The device
        type's row, always shown and always legible, gives where the captions
        end and the boxes begin."""
        area, lines = self.rows([TYPE_ROW], label + "-dialog")
        row = find_row(lines, TYPE_ROW)
        words = len(TYPE_ROW.split())
        captions_end = max(x + w for x, _, w, _ in row.boxes[:words])
        value = next((box for word, box in zip(row.words[words:], row.boxes[words:])
                      if ocr.letters_and_digits(word)), None)
        if value is None:
            raise Failure("the row \"%s\" shows no value (%r)" % (TYPE_ROW, row.text))
        column = (area[0], area[1], (captions_end + value[0]) // 2, area[3])
        captions = read_lines_until(self.app, label + "-captions", column, lambda lines: find_row(lines, caption))
        line = find_row(captions, caption)
        if line is None:
            raise Failure("the settings dialog shows no row \"%s\" (%s)" % (caption, [c.text for c in captions]))
        return area[0] + value[0] + value[2] // 2, area[1] + (line.y + line.bottom) // 2

    def open_error_alert(self):
        """JUCE's alert that a device chosen failed to open, if it shows."""
        found = self.app.x.find_windows(OPEN_ERROR_TITLE)
        return found[0] if found else None

    def dismiss_open_error(self, timeout=10):
        """Waits for JUCE's alert that a device failed to open, and dismisses it
        with Return, as its button takes."""
        alert = wait_until("JUCE's alert that the device failed to open", self.open_error_alert, timeout, 0.05)
        self.app.session.screenshot("open-error")
        self.app.x.key("Return", window=alert)
        wait_until("the alert to close", lambda: not self.open_error_alert(), 10, 0.05)
