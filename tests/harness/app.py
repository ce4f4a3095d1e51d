"""The standalone application on a session's display: its window, the parts
of the window a person clicks, the settings file, and the tone client that
plays into its JACK input."""

import os
import signal
import time

from . import processes, settings
from .checks import Failure, expect, log, wait_settled, wait_until
from .images import colour_distance
from .tone import ToneClient

WINDOW_TITLE = "^Orvanta$"
# Where play() feeds the app, and how loud.
INPUT_PORT = "Orvanta:in_1"
TONE_AMPLITUDE = 0.5
SETTINGS_DIALOG_TITLE = "^Audio/MIDI Settings$"


def options_button_centre(display, window_origin, border):
    """The Options button's centre on the screen, for a window at window_origin
    (its frame's top-left) with a border that wide."""
    bx, by, bw, bh = display.options_button
    return window_origin[0] + border + bx + bw // 2, window_origin[1] + border + by + bh // 2


def close_button_centre(display, window, border):
    """The close button's centre on the screen, for a window at (x, y, width):
    JUCE puts it at the title bar's right end, a square as wide as the bar is
    high less an eighth, a quarter of its width in from the edge."""
    x, y, width = window
    size = display.title_bar_height - display.title_bar_height // 8
    return x + width - border - size // 4 - size // 2, y + border + display.title_bar_height // 2


def settings_folder(home):
    """Where the application keeps its settings under a HOME on Linux."""
    return os.path.join(home, ".config", "Orvanta")


def settings_path(home):
    return os.path.join(settings_folder(home), "Orvanta.settings")


class App:
    """One run of the application on a session; a `with` block ends it."""

    def __init__(self, session, binary, display_geometry, arguments=(), window_timeout=30, pointer_settle=0.0,
                 quit_timeout=15):
        self.session = session
        self.binary = binary
        self.arguments = list(arguments)
        self.display = display_geometry
        # A program under Wine can take longer to show its window, and needs
        # a moment between a pointer move and a click (wine.POINTER_SETTLE).
        self.window_timeout = window_timeout
        self.pointer_settle = pointer_settle
        self.quit_timeout = quit_timeout
        self.process = None
        self.window = None
        self.tone = None

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, exc_type, exc, traceback):
        if exc_type is not None:
            self.keep_evidence()
        if self.tone is not None:
            self.tone.stop()
            self.tone = None
        self.session.stop(self.process, 10)
        return False

    def keep_evidence(self):
        """What a case that failed with the app open leaves to look at: the
        screen as the app shows it, before it is ended, or how it ended."""
        status = self.process.poll()
        if status is not None:
            log("the app had already ended, with status %d" % status)
        try:
            self.session.screenshot("failure-app")
        except Exception as e:  # the failure itself is what the case reports
            log("no screenshot of the failure: %s" % e)

    @property
    def x(self):
        return self.session.display

    def start(self):
        # Windows of other instances already open are not this one's.
        others = set(self.x.find_windows(WINDOW_TITLE))
        self.process = self.session.start("app", [self.binary] + self.arguments)

        def own_window():
            if self.process.poll() is not None:
                raise Failure("the app exited at start-up with status %d" % self.process.returncode)
            ids = [w for w in self.x.find_windows(WINDOW_TITLE) if w not in others]
            return ids[0] if ids else None

        self.window = wait_until("the Orvanta window", own_window, self.window_timeout, 0.1)
        self.wait_for_first_paint()

    def wait_for_first_paint(self, timeout=10):
        """Waits until the window has its size and the editor shows its idle
        display: the window is mapped before its first paint has landed."""
        wait_settled("the window's size", self.geometry, timeout, 0.1)
        self.wait_for_display("the editor's first paint", timeout)

    def wait_for_display(self, what, timeout=10):
        """Waits until the editor shows the display's background, face and screen."""
        def painted():
            shot = self.session.screenshot("", keep=False)
            return all(colour_distance(self.probe(shot, self.display.probe(name)), self.display.probe_colour(name)) <= 8
                       for name in ("background", "face", "screen"))
        wait_until(what, painted, timeout, 0.1)

    def is_running(self):
        return self.process.poll() is None

    def wait_for_exit(self, timeout=15):
        return processes.wait_for_exit(self.process, "the app", timeout)

    # Where things are ------------------------------------------------------
    def geometry(self, window=None):
        return self.x.geometry(window or self.window)

    def border(self):
        return (self.geometry()[2] - self.display.editor_width) // 2

    def on_screen(self):
        """True when the whole window lies inside the display."""
        x, y, w, h = self.geometry()
        return x >= 0 and y >= 0 and x + w <= self.x.width and y + h <= self.x.height

    def editor_origin(self):
        """The editor's top-left on the screen: it sits at the bottom of the window, centred."""
        x, y, w, h = self.geometry()
        b = (w - self.display.editor_width) // 2
        return x + b, y + h - b - self.display.editor_height

    def notice_shown(self):
        x, y, w, h = self.geometry()
        return (h - 2 * self.border() - self.display.title_bar_height - self.display.editor_height
                == self.display.notice_height)

    def probe(self, shot, point):
        """The pixel of a screenshot at a point given in editor pixels."""
        ex, ey = self.editor_origin()
        return shot.pixel(ex + point[0], ey + point[1])

    def reference_control(self, shot):
        """The reference control's pixels in a screenshot."""
        ex, ey = self.editor_origin()
        x, y, w, h = self.display.reference_control
        return shot.crop(ex + x, ey + y, w, h)

    # What a person does ----------------------------------------------------
    def click(self, x, y, button=1):
        if self.pointer_settle:
            self.x.move_pointer(x, y)
            time.sleep(self.pointer_settle)
        self.x.click(x, y, button)

    def click_editor(self, x, y):
        ex, ey = self.editor_origin()
        self.click(ex + x, ey + y)

    def drag_editor(self, x, y, dy, steps=8):
        ex, ey = self.editor_origin()
        self.x.drag((ex + x, ey + y), (ex + x, ey + y + dy), steps)

    def click_close_button(self):
        x, y, w, h = self.geometry()
        self.click(*close_button_centre(self.display, (x, y, w), self.border()))

    def quit(self, timeout=None, what="", by_signal=None):
        """Quits the app by its close button, as a person would, or by the
        signal by_signal, and checks that it ends with status 0 within
        timeout seconds (the app's quit_timeout unless given); what names the
        step in the check's line."""
        if by_signal is None:
            how = "the close button"
            self.click_close_button()
        else:
            how = signal.Signals(by_signal).name
            self.process.send_signal(by_signal)
        status = self.wait_for_exit(timeout or self.quit_timeout)
        expect(status == 0, "%s%s ends the app with status 0 (%d)" % (what and what + ": ", how, status))

    def click_options(self):
        x, y, w, h = self.geometry()
        self.click(*options_button_centre(self.display, (x, y), self.border()))

    def click_notice_button(self):
        """Clicks the notice strip's "Settings..." button."""
        ex, ey = self.editor_origin()
        bx, by, bw, bh = self.display.notice_button
        self.click(ex + bx + bw // 2, ey - self.display.notice_height + by + bh // 2)

    def choose_from_menu(self, open_menu, item_index):
        """Opens a pop-up menu with open_menu(), waits for it, picks its
        item_index-th item (0-based) with the keys and waits for it to close."""
        before = self.x.top_levels()
        open_menu()
        _, menu = self.x.wait_for_popup(before, "the pop-up menu")
        self.x.key(*(["Down"] * (item_index + 1)), "Return")
        wait_until("the pop-up menu to close", lambda: not (self.x.top_levels() & menu), 10, 0.05)

    def choose_option(self, item_index):
        """Picks the Options menu's item_index-th item (0-based)."""
        self.choose_from_menu(self.click_options, item_index)

    def find_dialog(self):
        return self.x.wait_for_window(SETTINGS_DIALOG_TITLE, 10)

    def settled_geometry(self, window):
        """The window's geometry once it has stopped moving: dialogs fit themselves to their content after they open."""
        return wait_settled("the window to settle", lambda: self.geometry(window), 5)

    def dialog_gone(self):
        return not self.x.find_windows(SETTINGS_DIALOG_TITLE)

    def close_dialog(self, dialog):
        self.x.key("Escape", window=dialog)
        wait_until("the dialog to close", self.dialog_gone, 5, 0.05)

    # Settings --------------------------------------------------------------
    @property
    def settings_path(self):
        return settings_path(self.session.home)

    # Tone ------------------------------------------------------------------
    def play(self, tone_client, frequency, amplitude=TONE_AMPLITUDE, port=INPUT_PORT):
        """Plays a tone into the app's input, starting the tone client the first
        time, on port: the app's JACK input, or what feeds the app's device."""
        if self.tone is None:
            self.tone = ToneClient(self.session, tone_client, port)
        self.tone.set(frequency, amplitude)

    def stop_tone(self):
        if self.tone is not None:
            self.tone.stop()
            self.tone = None


def read_settings(session):
    return settings.read_settings(settings_path(session.home))


def write_settings(session, values):
    settings.write_settings(settings_path(session.home), values)


def write_settings_text(session, text, encoding="utf-8"):
    settings.write_settings_text(settings_path(session.home), text, encoding)


def play_and_look(app, tone_client, frequency, label, point=None, colour=None, tolerance=0, timeout=10.0,
                  port=INPUT_PORT):
    """Plays a tone (starting the tone client if needed) and takes a screenshot.

    Given an editor point and a colour, it keeps looking until the editor has
    shown that colour there on two looks in a row (the reading settles over a few
    analyses), for at most timeout seconds, and logs how long the display took to
    follow; the caller's check then passes or fails on the last look. How fast
    the display follows is measured here, not asserted: a loaded machine must not
    turn a slow frame into a failure. Without a colour to wait for, it looks
    once, a second later, to see that nothing follows. port is where the tone
    plays, as App.play takes it."""
    app.play(tone_client, frequency, port=port)

    if colour is None:
        # Nothing is expected to change, so there is no condition to wait
        # for: a second is several analyses and display ticks.
        time.sleep(1.0)
        return app.session.screenshot(label)

    return app.session.look_until(label, lambda shot: colour_distance(app.probe(shot, point), colour) <= tolerance,
                                  timeout)
