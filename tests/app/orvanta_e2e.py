#!/usr/bin/env python3
"""End-to-end tests of the Orvanta application.

Each case drives the real binary as a person would: on its own Xvfb display,
with its own JACK dummy server and its own HOME, clicking and typing with
xdotool and looking at the screen through ImageMagick's `import`. Every wait
is bounded, and every process a case starts is ended by its PID.

    orvanta_e2e.py --app PATH --tone-client PATH --output DIR CASE

Exit status: 0 passed, 1 failed.
"""

import argparse
import math
import os
import random
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree
import zlib

SCREEN_WIDTH, SCREEN_HEIGHT = 1280, 800
EDITOR_WIDTH, EDITOR_HEIGHT = 440, 350
TITLE_BAR_HEIGHT = 26
NOTICE_HEIGHT = 30

TUNE_GREEN = (0x56, 0xE5, 0x6A)
TUNE_AMBER = (0xFF, 0xB1, 0x3B)
TUNE_RED = (0xFF, 0x55, 0x48)
NOTICE_STRIP = (0x20, 0x26, 0x2A)

# Where the display puts the ball: its centre at 0 cents is the gauge's apex,
# and at +25 cents it sits three quarters along the curve.
BALL_AT_ZERO = (220, 135)
BALL_AT_PLUS_25 = (280, 143)

# The reference control's box, in editor pixels, and a point inside it.
REFERENCE_BOX = (338, 299, 72, 22)
REFERENCE_GRAB = (374, 310)


class Failure(Exception):
    pass


def log(message):
    print(message, flush=True)


def wait_until(what, condition, timeout, interval=0.05):
    """Polls condition until it returns something truthy; fails after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure("timed out after %.1f s waiting for %s" % (timeout, what))
        time.sleep(interval)


def end_process(process, timeout=5.0):
    """Ends a process this harness started: SIGTERM, then SIGKILL if it lingers."""
    if process is None or process.poll() is not None:
        return
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait(timeout)


def colour_distance(a, b):
    return max(abs(x - y) for x, y in zip(a, b))


def mix(a, b, proportion):
    return tuple(round(x + (y - x) * proportion) for x, y in zip(a, b))


def hex_colour(c):
    return "#%02x%02x%02x" % c


#==============================================================================
# JUCE's own Base64 form of a MemoryBlock ("<size>.<characters>"), so that the
# tests can read and write the saved state the way the wrapper does.

JUCE_BASE64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def juce_base64_encode(data):
    bits = int.from_bytes(data, "little")
    count = (len(data) * 8 + 5) // 6
    return "%d.%s" % (len(data), "".join(JUCE_BASE64[(bits >> (6 * i)) & 63] for i in range(count)))


def juce_base64_decode(text):
    size_text, _, chars = text.partition(".")
    size = int(size_text)
    bits = 0
    for i, c in enumerate(chars):
        bits |= JUCE_BASE64.index(c) << (6 * i)
    return (bits & ((1 << (8 * size)) - 1)).to_bytes(size, "little")


def state_for_reference(hz):
    return juce_base64_encode(struct.pack("<f", hz))


def reference_in_state(text):
    data = juce_base64_decode(text)
    if len(data) != 4:
        raise Failure("saved state is %d bytes, not 4: %r" % (len(data), text))
    return struct.unpack("<f", data)[0]


#==============================================================================
class Screenshot:
    """One capture of the whole display, read from `import`'s binary PPM."""

    def __init__(self, ppm):
        fields = []
        pos = 0
        while len(fields) < 4:
            while ppm[pos:pos + 1].isspace():
                pos += 1
            if ppm[pos:pos + 1] == b"#":
                pos = ppm.index(b"\n", pos)
                continue
            end = pos
            while not ppm[end:end + 1].isspace():
                end += 1
            fields.append(ppm[pos:end])
            pos = end
        if fields[0] != b"P6" or int(fields[3]) != 255:
            raise Failure("unexpected screenshot format %r" % fields)
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = ppm[pos + 1:pos + 1 + self.width * self.height * 3]

    def pixel(self, x, y):
        i = (int(y) * self.width + int(x)) * 3
        return tuple(self.pixels[i:i + 3])

    def region(self, x, y, w, h):
        return b"".join(self.pixels[((y + row) * self.width + x) * 3:((y + row) * self.width + x + w) * 3]
                        for row in range(h))

    def save_png(self, path):
        rows = b"".join(b"\x00" + self.pixels[r * self.width * 3:(r + 1) * self.width * 3]
                        for r in range(self.height))

        def chunk(kind, data):
            return (struct.pack(">I", len(data)) + kind + data
                    + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(rows, 6)))
            f.write(chunk(b"IEND", b""))


#==============================================================================
class Desktop:
    """A private X display, optionally a JACK dummy server, and a HOME."""

    def __init__(self, name, output_dir):
        self.name = name
        self.output_dir = output_dir
        self.home = tempfile.mkdtemp(prefix="orvanta-e2e-home-")
        self.jack_name = "orvanta-%s-%d" % (name, os.getpid())
        self.display = None
        self.xvfb = None
        self.jackd = None
        self.shots = 0
        self.logs = []
        self.mounts = []

    def __enter__(self):
        self.start_x()
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def log_file(self, what):
        path = os.path.join(self.output_dir, "%s-%s.log" % (self.name, what))
        self.logs.append(path)
        return open(path, "wb")

    def start_x(self):
        # Xvfb picks a free display itself and writes its number to the pipe.
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % (SCREEN_WIDTH, SCREEN_HEIGHT), "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=self.log_file("xvfb"))
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n"):
            if time.monotonic() > deadline or self.xvfb.poll() is not None:
                os.close(read_end)
                raise Failure("Xvfb did not start")
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        self.display = ":" + number.decode().strip()

    def start_jack(self):
        self.jackd = subprocess.Popen(
            ["jackd", "--no-realtime", "-n", self.jack_name, "-d", "dummy", "-r", "48000", "-p", "256"],
            env=self.env(), stdout=self.log_file("jackd"), stderr=subprocess.STDOUT)

        def server_answers():
            if self.jackd.poll() is not None:
                raise Failure("jackd exited with status %d" % self.jackd.returncode)
            return subprocess.run(["jack_lsp"], env=self.env(), stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL, timeout=10).returncode == 0

        wait_until("the JACK server", server_answers, 20, 0.2)

    def env(self):
        env = dict(os.environ)
        env.update({"HOME": self.home, "DISPLAY": self.display or "", "JACK_DEFAULT_SERVER": self.jack_name,
                    "JACK_NO_AUDIO_RESERVATION": "1"})
        env.pop("XDG_RUNTIME_DIR", None)
        return env

    def run(self, *args, timeout=10, check=True):
        try:
            result = subprocess.run(list(args), env=self.env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                    timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure("%s did not finish within %d s" % (" ".join(args), timeout))
        if check and result.returncode != 0:
            raise Failure("%s failed: %s" % (" ".join(args), result.stderr.decode(errors="replace").strip()))
        return result.stdout.decode(errors="replace")

    def xdotool(self, *args):
        return self.run("xdotool", *[str(a) for a in args])

    def move_pointer(self, x, y):
        """Moves the pointer and waits until it is there; `mousemove --sync` would wait forever
        for a move to where the pointer already is."""
        out = self.xdotool("getmouselocation", "--shell")
        here = dict(line.split("=", 1) for line in out.split() if "=" in line)
        if (int(here["X"]), int(here["Y"])) != (int(x), int(y)):
            self.xdotool("mousemove", "--sync", int(x), int(y))

    def screenshot(self, label, keep=True):
        ppm = subprocess.run(["import", "-display", self.display, "-window", "root", "-depth", "8", "ppm:-"],
                             env=self.env(), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                             timeout=20, check=True).stdout
        shot = Screenshot(ppm)
        if keep:
            self.keep(shot, label)
        return shot

    def keep(self, shot, label):
        """Saves a screenshot into the output folder, numbered in the order taken."""
        self.shots += 1
        shot.save_png(os.path.join(self.output_dir, "%s-%02d-%s.png" % (self.name, self.shots, label)))

    def stop(self):
        end_process(self.jackd)
        end_process(self.xvfb)
        self.unmount_all()
        shutil.rmtree(self.home, ignore_errors=True)

    def mount_tmpfs(self, path, options):
        """Mounts a fresh tmpfs on path (made if missing); returns False where mounting is not allowed."""
        os.makedirs(path, exist_ok=True)
        result = subprocess.run(["mount", "-t", "tmpfs", "-o", options, "orvanta-e2e", path],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=10)
        if result.returncode != 0:
            log("note: cannot mount a tmpfs on %s: %s" % (path, result.stdout.decode(errors="replace").strip()))
            return False
        self.mounts.append(path)
        return True

    def remount_read_only(self, path):
        self.run("mount", "-o", "remount,ro", path)

    def unmount_all(self):
        while self.mounts:
            path = self.mounts.pop()
            subprocess.run(["umount", "-l", path], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10)

    # Settings file -----------------------------------------------------------
    @property
    def settings_path(self):
        return os.path.join(self.settings_folder, "Orvanta.settings")

    @property
    def settings_folder(self):
        return os.path.join(self.home, ".config", "Orvanta")

    def write_settings_text(self, text):
        os.makedirs(os.path.dirname(self.settings_path), exist_ok=True)
        with open(self.settings_path, "w") as f:
            f.write(text)

    def write_settings(self, values):
        self.write_settings_text(settings_text(values))

    def read_settings(self):
        """The settings file as {key: text or XML element}; fails if it is not a good file."""
        try:
            root = ElementTree.parse(self.settings_path).getroot()
        except (OSError, ElementTree.ParseError) as e:
            raise Failure("settings file unreadable: %s" % e)
        if root.tag != "PROPERTIES":
            raise Failure("settings file has root <%s>" % root.tag)
        values = {}
        for item in root.findall("VALUE"):
            children = list(item)
            values[item.get("name")] = children[0] if children else item.get("val")
        return values


def settings_text(values):
    """A settings file as JUCE's PropertiesFile writes one: PROPERTIES with VALUE children."""
    root = ElementTree.Element("PROPERTIES")
    for key, value in values.items():
        item = ElementTree.SubElement(root, "VALUE", name=key)
        if isinstance(value, ElementTree.Element):
            item.append(value)
        else:
            item.set("val", str(value))
    return '<?xml version="1.0" encoding="UTF-8"?>\n' + ElementTree.tostring(root).decode()


def jack_device_setup():
    return ElementTree.Element("DEVICESETUP", deviceType="JACK", audioOutputDeviceName="system",
                               audioInputDeviceName="system", audioDeviceRate="48000",
                               audioDeviceBufferSize="256")


#==============================================================================
class App:
    """One run of the application on a Desktop."""

    def __init__(self, desktop, binary):
        self.desktop = desktop
        self.binary = binary
        self.process = None
        self.window = None
        self.tone = None

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop_tone()
        end_process(self.process, 10)
        return False

    def start(self):
        self.process = subprocess.Popen([self.binary], env=self.desktop.env(), stdin=subprocess.DEVNULL,
                                        stdout=self.desktop.log_file("app"), stderr=subprocess.STDOUT)

        def main_window():
            if self.process.poll() is not None:
                raise Failure("the app exited at start-up with status %d" % self.process.returncode)
            found = self.desktop.run("xdotool", "search", "--onlyvisible", "--name", "^Orvanta$", check=False)
            ids = found.split()
            return ids[0] if ids else None

        self.window = wait_until("the Orvanta window", main_window, 30, 0.2)
        # The window is mapped before its first paint has landed.
        time.sleep(0.8)

    def geometry(self, window=None):
        out = self.desktop.xdotool("getwindowgeometry", "--shell", window or self.window)
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def border(self):
        return (self.geometry()[2] - EDITOR_WIDTH) // 2

    def on_screen(self):
        """True when the whole window lies inside the display."""
        x, y, w, h = self.geometry()
        return x >= 0 and y >= 0 and x + w <= SCREEN_WIDTH and y + h <= SCREEN_HEIGHT

    def editor_origin(self):
        """The editor's top-left on the screen: it sits at the bottom of the window, centred."""
        x, y, w, h = self.geometry()
        b = (w - EDITOR_WIDTH) // 2
        return x + b, y + h - b - EDITOR_HEIGHT

    def notice_shown(self):
        x, y, w, h = self.geometry()
        return h - 2 * self.border() - TITLE_BAR_HEIGHT - EDITOR_HEIGHT == NOTICE_HEIGHT

    def click(self, x, y, button=1):
        self.desktop.move_pointer(x, y)
        self.desktop.xdotool("click", button)

    def click_editor(self, x, y):
        ex, ey = self.editor_origin()
        self.click(ex + x, ey + y)

    def click_close_button(self):
        x, y, w, h = self.geometry()
        b = self.border()
        button_width = TITLE_BAR_HEIGHT - TITLE_BAR_HEIGHT // 8
        self.click(x + w - b - button_width // 4 - button_width // 2, y + b + TITLE_BAR_HEIGHT // 2)

    def click_options(self):
        x, y, w, h = self.geometry()
        b = self.border()
        self.click(x + b + 38, y + b + TITLE_BAR_HEIGHT // 2)

    def choose_option(self, item_index):
        """Opens the Options menu and picks its item_index-th item (0-based) with the keys."""
        self.click_options()
        time.sleep(0.4)
        self.desktop.xdotool("key", *(["Down"] * (item_index + 1)), "Return")
        time.sleep(0.4)

    def drag_editor(self, x, y, dy, steps=8):
        ex, ey = self.editor_origin()
        self.desktop.move_pointer(ex + x, ey + y)
        self.desktop.xdotool("mousedown", 1)
        for i in range(1, steps + 1):
            self.desktop.xdotool("mousemove", "--sync", ex + x, ey + y + round(dy * i / steps))
            time.sleep(0.03)
        self.desktop.xdotool("mouseup", 1)
        time.sleep(0.2)

    def find_dialog(self):
        def dialog():
            ids = self.desktop.run("xdotool", "search", "--onlyvisible", "--name", "^Audio/MIDI Settings$",
                                   check=False).split()
            return ids[0] if ids else None
        return wait_until("the audio settings dialog", dialog, 10, 0.1)

    def settled_geometry(self, window):
        """The window's geometry once it has stopped moving: dialogs fit themselves to their content after they open."""
        last = [None]

        def unchanged():
            now = self.geometry(window)
            same = now == last[0]
            last[0] = now
            return now if same else None

        return wait_until("the window to settle", unchanged, 5, 0.25)

    def dialog_gone(self):
        return not self.desktop.run("xdotool", "search", "--onlyvisible", "--name", "^Audio/MIDI Settings$",
                                    check=False).split()

    def wait_for_exit(self, timeout=15):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the app did not exit within %d s" % timeout)

    # Tone --------------------------------------------------------------------
    def start_tone(self, tone_client):
        self.tone = subprocess.Popen([tone_client, "Orvanta:in_1"], env=self.desktop.env(), stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=self.desktop.log_file("tone"))
        line = self.tone.stdout.readline().decode().strip()
        if line != "ready":
            raise Failure("tone client did not connect to Orvanta:in_1 (%r)" % line)

    def set_tone(self, frequency, amplitude=0.5):
        self.tone.stdin.write(b"%f %f\n" % (frequency, amplitude))
        self.tone.stdin.flush()
        if self.tone.stdout.readline().decode().strip() != "ok":
            raise Failure("tone client refused a command")

    def stop_tone(self):
        if self.tone is not None and self.tone.poll() is None:
            self.tone.stdin.close()
            try:
                self.tone.wait(5)
            except subprocess.TimeoutExpired:
                end_process(self.tone)
        self.tone = None


#==============================================================================
# Probes of the tuner display, in editor pixels.

def probe(app, shot, point):
    ex, ey = app.editor_origin()
    return shot.pixel(ex + point[0], ey + point[1])


def reference_box(app, shot):
    ex, ey = app.editor_origin()
    x, y, w, h = REFERENCE_BOX
    return shot.region(ex + x, ey + y, w, h)


def play_and_look(app, tone_client, frequency, label, point=None, colour=None, tolerance=0, timeout=10.0):
    """Plays a tone (starting the tone client if needed) and takes a screenshot.

    Given an editor point and a colour, it keeps looking until the editor has
    shown that colour there on two looks in a row (the reading settles over a few
    analyses), for at most timeout seconds, and logs how long the display took to
    follow; the caller's check then passes or fails on the last look. How fast
    the display follows is measured here, not asserted: a loaded machine must not
    turn a slow frame into a failure. Without a colour to wait for, it looks
    once, a second later, to see that nothing follows."""
    if app.tone is None:
        app.start_tone(tone_client)
    app.set_tone(frequency)

    if colour is None:
        time.sleep(1.0)
        return app.desktop.screenshot(label)

    return look_until(app, label, lambda shot: colour_distance(probe(app, shot, point), colour) <= tolerance, timeout)


def look_until(app, label, condition, timeout=10.0):
    """Screenshots until condition holds on two looks in a row, or timeout seconds
    pass; logs how long that took, keeps the last look and returns it."""
    started = time.monotonic()
    in_a_row = 0
    while True:
        shot = app.desktop.screenshot(label, keep=False)
        elapsed = time.monotonic() - started
        in_a_row = in_a_row + 1 if condition(shot) else 0
        if in_a_row == 2 or elapsed > timeout:
            break
        time.sleep(0.1)

    log("measured: %s after %.2f s" % (label, elapsed))
    app.desktop.keep(shot, label)
    return shot


def expect_colour(what, actual, expected, tolerance):
    if colour_distance(actual, expected) > tolerance:
        raise Failure("%s: %s, expected %s (tolerance %d)" % (what, hex_colour(actual), hex_colour(expected), tolerance))
    log("ok: %s is %s" % (what, hex_colour(actual)))


def expect_not_colour(what, actual, unwanted, tolerance):
    if colour_distance(actual, unwanted) <= tolerance:
        raise Failure("%s: %s is still %s" % (what, hex_colour(actual), hex_colour(unwanted)))
    log("ok: %s is %s" % (what, hex_colour(actual)))


def expect(condition, message):
    if not condition:
        raise Failure(message)
    log("ok: " + message)


def amber_at_plus_25():
    return mix(TUNE_AMBER, TUNE_RED, 13.0 / 38.0)


def sharp_by(frequency, cents):
    return frequency * math.pow(2.0, cents / 1200.0)


def unmute_through_dialog(app):
    """Options > Audio Settings..., then a click on "Mute audio input", then Escape."""
    app.choose_option(0)
    dialog = app.find_dialog()
    dx, dy, dw, dh = app.settled_geometry(dialog)
    app.desktop.screenshot("settings-dialog")
    # The toggle spans 35%..95% of the dialog's width on its first row.
    app.click(dx + dw * 65 // 100, dy + 24)
    time.sleep(0.3)
    app.desktop.xdotool("windowfocus", "--sync", dialog)
    app.desktop.xdotool("key", "Escape")
    wait_until("the dialog to close", app.dialog_gone, 5, 0.1)
    wait_until("the notice strip to go", lambda: not app.notice_shown(), 5, 0.1)


#==============================================================================
# The cases.

def case_first_start(args, desktop):
    """No settings file: the notice is shown, the input muted, and quitting writes a file with the keys."""
    desktop.start_jack()
    with App(desktop, args.app) as app:
        shot = desktop.screenshot("first-start")
        expect(app.notice_shown(), "the window has room for the notice strip above the editor")
        ex, ey = app.editor_origin()
        expect_colour("the notice strip", shot.pixel(ex + 330, ey - NOTICE_HEIGHT // 2), NOTICE_STRIP, 6)

        # Whatever the device, the muted processor hears silence: a tone on the
        # JACK input, if the app chose JACK, shows no ball.
        jack_ports = desktop.run("jack_lsp", check=False)
        if "Orvanta:in_1" in jack_ports:
            shot = play_and_look(app, args.tone_client, 440.0, "muted-tone")
            expect_not_colour("the gauge centre while muted", probe(app, shot, BALL_AT_ZERO), TUNE_GREEN, 40)
            app.stop_tone()

        app.click_close_button()
        expect(app.wait_for_exit() == 0, "the app exits cleanly after its close button")

    settings = desktop.read_settings()
    for key in ("audioSetup", "shouldMuteInput", "filterState", "windowX", "windowY"):
        expect(key in settings, "the settings file holds %s" % key)
    expect(settings["shouldMuteInput"] == "1", "the input is still muted in the saved settings")
    expect(reference_in_state(settings["filterState"]) == 440.0, "the saved reference is 440")


def case_no_device(args, desktop):
    """Without any audio device the window still opens, and the notice's "Settings..." opens the dialog."""
    with App(desktop, args.app) as app:
        expect(app.notice_shown(), "the window opens with the notice strip")
        x, y, w, h = app.geometry()
        b = app.border()
        # "Settings..." sits at the right end of the strip.
        app.click(x + w - b - 40, y + b + TITLE_BAR_HEIGHT + NOTICE_HEIGHT // 2)
        dialog = app.find_dialog()
        time.sleep(0.5)
        desktop.screenshot("no-device-dialog")
        app.desktop.xdotool("windowfocus", "--sync", dialog)
        app.desktop.xdotool("key", "Escape")
        wait_until("the dialog to close", app.dialog_gone, 5, 0.1)
        expect(app.process.poll() is None, "the app keeps running without a device")
        app.click_close_button()
        expect(app.wait_for_exit() == 0, "the app exits cleanly")
    expect("audioSetup" in desktop.read_settings(), "the settings are written without a device too")


def case_live_tone(args, desktop):
    """Unmuted through the dialog: 440 Hz is a green ball at the top, +25 cents is amber on the right, silence clears."""
    desktop.start_jack()
    desktop.write_settings({"audioSetup": jack_device_setup()})
    with App(desktop, args.app) as app:
        expect(app.notice_shown(), "the input starts muted")
        unmute_through_dialog(app)
        expect(not app.notice_shown(), "clearing \"Mute audio input\" removes the notice strip")

        shot = play_and_look(app, args.tone_client, 440.0, "440Hz", BALL_AT_ZERO, TUNE_GREEN, 24)
        expect_colour("the ball at the top of the gauge for 440 Hz", probe(app, shot, BALL_AT_ZERO), TUNE_GREEN, 24)

        shot = play_and_look(app, args.tone_client, sharp_by(440.0, 25.0), "plus-25-cents",
                             BALL_AT_PLUS_25, amber_at_plus_25(), 28)
        expect_colour("the ball right of centre at +25 cents", probe(app, shot, BALL_AT_PLUS_25), amber_at_plus_25(), 28)
        expect_not_colour("the top of the gauge at +25 cents", probe(app, shot, BALL_AT_ZERO), TUNE_GREEN, 60)

        app.set_tone(sharp_by(440.0, 25.0), 0.0)
        shot = look_until(app, "silence",
                          lambda look: colour_distance(probe(app, look, BALL_AT_PLUS_25), amber_at_plus_25()) > 60)
        expect_not_colour("the ball's place after the tone stops",
                          probe(app, shot, BALL_AT_PLUS_25), amber_at_plus_25(), 60)

        app.click_close_button()
        app.wait_for_exit()

    expect(desktop.read_settings()["shouldMuteInput"] == "0", "the live input is remembered")


def case_reference_drag(args, desktop):
    """Dragging the reference up 40 px and closing saves 450; the next start shows it and tunes against it."""
    desktop.start_jack()
    desktop.write_settings({"audioSetup": jack_device_setup(), "shouldMuteInput": "0"})
    with App(desktop, args.app) as app:
        before = desktop.screenshot("before-drag")
        app.drag_editor(REFERENCE_GRAB[0], REFERENCE_GRAB[1], -40)
        after = desktop.screenshot("after-drag")
        box_after = reference_box(app, after)
        expect(box_after != reference_box(app, before), "the reference control shows a new value after the drag")
        app.click_close_button()
        expect(app.wait_for_exit() == 0, "the app exits cleanly after its close button")

    expect(reference_in_state(desktop.read_settings()["filterState"]) == 450.0, "the close button saved 450")

    with App(desktop, args.app) as app:
        shot = desktop.screenshot("restarted")
        expect(reference_box(app, shot) == box_after, "the reference control shows after the restart what it showed at 450 Hz")

        # 450 Hz is in tune against a reference of 450, and 39 cents sharp against 440.
        shot = play_and_look(app, args.tone_client, 450.0, "450Hz", BALL_AT_ZERO, TUNE_GREEN, 24)
        expect_colour("the ball at the top of the gauge for 450 Hz", probe(app, shot, BALL_AT_ZERO), TUNE_GREEN, 24)
        app.click_close_button()
        app.wait_for_exit()


def case_reset(args, desktop):
    """"Reset to default state" brings 440 back, removes "filterState", keeps the device and the mute choice."""
    desktop.start_jack()
    setup = jack_device_setup()
    desktop.write_settings({"audioSetup": setup, "shouldMuteInput": "0", "filterState": state_for_reference(450.0)})
    with App(desktop, args.app) as app:
        expect(not app.notice_shown(), "the stored live input starts live")
        shot = play_and_look(app, args.tone_client, 440.0, "440Hz-against-450")
        expect_not_colour("440 Hz against the stored 450", probe(app, shot, BALL_AT_ZERO), TUNE_GREEN, 60)

        app.choose_option(1)
        expect(not app.notice_shown(), "the input stays live after the reset")
        # The wrapper writes a change to the file within three seconds.
        wait_until("filterState to leave the settings file",
                   lambda: "filterState" not in desktop.read_settings(), 8, 0.25)
        settings = desktop.read_settings()
        log("ok: \"filterState\" is gone from the settings file")
        expect(settings.get("shouldMuteInput") == "0", "the mute choice is kept")
        expect(isinstance(settings.get("audioSetup"), ElementTree.Element)
               and settings["audioSetup"].get("deviceType") == "JACK", "the device set-up is kept")
        expect("Orvanta:in_1" in desktop.run("jack_lsp"), "the app is still on the JACK device")

        # The device stayed open through the reset, so the tone still reaches the new processor.
        shot = play_and_look(app, args.tone_client, 440.0, "440Hz-after-reset", BALL_AT_ZERO, TUNE_GREEN, 24)
        expect_colour("440 Hz after the reset", probe(app, shot, BALL_AT_ZERO), TUNE_GREEN, 24)
        app.click_close_button()
        app.wait_for_exit()

    expect(reference_in_state(desktop.read_settings()["filterState"]) == 440.0, "the reference saved after the reset is 440")


CORRUPT_FILES = [
    ("empty", ""),
    ("not XML", "this is \x01 not <xml"),
    ("other XML", "<?xml version=\"1.0\"?><SOMETHING><ELSE/></SOMETHING>"),
    ("filterState not Base64", None, {"filterState": "@@@@", "windowX": "x"}),
    ("filterState with a negative size", None, {"filterState": "-5.AAAA"}),
    ("filterState with a huge size", None, {"filterState": "2000000000.AAAA"}),
    ("shouldMuteInput not a bool", None, {"shouldMuteInput": "maybe"}),
    ("audioSetup not XML", None, {"audioSetup": "<<<"}),
]


def start_and_close_on_damaged_file(args, desktop, label, reference=440.0):
    """Starts the app on whatever settings file is there, checks that it opens muted and on screen,
    closes it by its close button and checks that a good file was written. The saved reference
    must be the given one, or with None any whole number of hertz in the allowed range (a damaged
    file may still hold a readable, different state)."""
    with App(desktop, args.app) as app:
        expect(app.notice_shown(), "%s: the app starts, with the input muted" % label)
        expect(app.on_screen(), "%s: the window lies on the screen at %s" % (label, app.geometry()))
        app.click_close_button()
        expect(app.wait_for_exit() == 0, "%s: the app exits cleanly" % label)
    settings = desktop.read_settings()
    saved = reference_in_state(settings["filterState"])
    if reference is None:
        expect(saved == int(saved) and 410 <= saved <= 480, "%s: the saved reference %g is allowed" % (label, saved))
    else:
        expect(saved == reference, "%s: the reference is %g" % (label, reference))
    expect(settings.get("shouldMuteInput") == "1" and "audioSetup" in settings
           and "windowX" in settings and "windowY" in settings, "%s: a good file is written" % label)


def case_corrupt_settings(args, desktop):
    """A damaged settings file starts the app with its defaults, and a good file is written afterwards."""
    for entry in CORRUPT_FILES:
        label = entry[0]
        if entry[1] is not None:
            desktop.write_settings_text(entry[1])
        else:
            desktop.write_settings(entry[2])
        log("-- %s" % label)
        start_and_close_on_damaged_file(args, desktop, label)


def mutated_settings(rng, kind):
    """One randomly damaged settings file of the given kind, drawn from rng."""
    good = settings_text({"audioSetup": jack_device_setup(), "shouldMuteInput": "1",
                          "filterState": state_for_reference(440.0), "windowX": 100, "windowY": 80})
    if kind == "truncated":
        return good[:rng.randrange(1, len(good) - 1)]
    if kind == "random bytes":
        return bytes(rng.randrange(256) for _ in range(rng.randrange(1, 600))).decode("latin-1")
    if kind == "bytes flipped":
        text = bytearray(good.encode())
        for _ in range(rng.randrange(1, 12)):
            text[rng.randrange(len(text))] = rng.randrange(256)
        return text.decode("latin-1")
    values = {"audioSetup": jack_device_setup(), "shouldMuteInput": "1"}
    if kind == "bad Base64":
        alphabet = "!@#$%^&*()<>?~ ./-0123456789ab"
        values["filterState"] = "".join(rng.choice(alphabet) for _ in range(rng.randrange(1, 40)))
    elif kind == "absurd position":
        absurd = ["99999999999", "-2147483648", "2147483647", "-5000", "1e308", "nan", "inf", "twelve", "", "0x10"]
        values["windowX"] = rng.choice(absurd)
        values["windowY"] = rng.choice(absurd)
    elif kind == "wrong device":
        setup = jack_device_setup()
        name = "no-such-device-%d" % rng.randrange(1000000)
        setup.set("audioInputDeviceName", name)
        setup.set("audioOutputDeviceName", name)
        setup.set("deviceType", rng.choice(["JACK", "ALSA", "NoSuchType"]))
        values["audioSetup"] = setup
    return settings_text(values)


MUTATION_KINDS = ["truncated", "random bytes", "bytes flipped", "bad Base64", "absurd position", "wrong device"]


def case_settings_mutated(args, desktop):
    """Settings files damaged at random (fixed seed): the app starts on screen and writes a good file on quitting."""
    desktop.start_jack()
    rng = random.Random(20261215)
    for i in range(2 * len(MUTATION_KINDS)):
        kind = MUTATION_KINDS[i % len(MUTATION_KINDS)]
        text = mutated_settings(rng, kind)
        os.makedirs(desktop.settings_folder, exist_ok=True)
        with open(desktop.settings_path, "w", encoding="latin-1") as f:
            f.write(text)
        label = "%s #%d" % (kind, i)
        log("-- %s: %r" % (label, text))
        start_and_close_on_damaged_file(args, desktop, label, None if kind == "bytes flipped" else 440.0)


def reopen_jack_through_dialog(app):
    """Options > Audio Settings..., then the output list: "<< none >>" and back to "system"; each choice
    opens the device again, as a person picking a device in the dialog would."""
    app.choose_option(0)
    dialog = app.find_dialog()
    dx, dy, dw, dh = app.settled_geometry(dialog)
    app.desktop.screenshot("dialog-after-restart")
    # The output list sits on the third row, from 35% to 85% of the dialog's width. Its menu opens
    # on the chosen item, "system", with "<< none >>" below it.
    for label, key in (("no-output", "Down"), ("system-output", "Up")):
        app.click(dx + dw * 55 // 100, dy + 104)
        time.sleep(0.4)
        app.desktop.xdotool("key", key, "Return")
        time.sleep(0.6)
        app.desktop.screenshot(label)
    app.desktop.xdotool("windowfocus", "--sync", dialog)
    app.desktop.xdotool("key", "Escape")
    wait_until("the dialog to close", app.dialog_gone, 5, 0.1)


def expect_alive(app, what):
    expect(app.process.poll() is None, "the app is still running %s" % what)


def case_jack_gone(args, desktop):
    """The JACK server is killed under the running app: it keeps running and responding, and after a new
    server with the same name is up, the device is opened again from the settings dialog and follows a tone."""
    desktop.start_jack()
    desktop.write_settings({"audioSetup": jack_device_setup(), "shouldMuteInput": "0"})
    with App(desktop, args.app) as app:
        shot = play_and_look(app, args.tone_client, 440.0, "before", BALL_AT_ZERO, TUNE_GREEN, 24)
        expect_colour("the ball for 440 Hz before the server goes", probe(app, shot, BALL_AT_ZERO), TUNE_GREEN, 24)

        desktop.jackd.kill()
        desktop.jackd.wait(10)
        log("the JACK server is killed")
        # The tone client loses its server as well.
        end_process(app.tone)
        app.tone = None
        time.sleep(2.0)
        expect_alive(app, "after its audio server went away")

        # The window still answers: the reference control follows a drag there and back.
        before = desktop.screenshot("server-gone")
        app.drag_editor(REFERENCE_GRAB[0], REFERENCE_GRAB[1], -20)
        after = desktop.screenshot("dragged-without-server")
        expect(reference_box(app, after) != reference_box(app, before), "the reference control follows a drag")
        app.drag_editor(REFERENCE_GRAB[0], REFERENCE_GRAB[1], 20)
        expect(reference_box(app, desktop.screenshot("dragged-back")) == reference_box(app, before),
               "dragging back shows 440 again")

        desktop.start_jack()
        log("a new JACK server is up")
        time.sleep(1.0)
        expect_alive(app, "after a new server came up")
        log("the app %s reconnected by itself" %
            ("has" if "Orvanta:in_1" in desktop.run("jack_lsp", check=False) else "has not"))
        reopen_jack_through_dialog(app)
        wait_until("Orvanta's ports on the new server", lambda: "Orvanta:in_1" in desktop.run("jack_lsp", check=False),
                   10, 0.2)
        shot = play_and_look(app, args.tone_client, 440.0, "after", BALL_AT_ZERO, TUNE_GREEN, 24)
        expect_colour("the ball for 440 Hz on the new server", probe(app, shot, BALL_AT_ZERO), TUNE_GREEN, 24)

        app.stop_tone()
        app.click_close_button()
        expect(app.wait_for_exit() == 0, "the app exits cleanly after its close button")


def case_settings_readonly(args, desktop):
    """A settings folder that cannot be written, a ~/.config in which it cannot be made, and a full
    folder: the app still starts and runs, and its close button quits it cleanly."""
    config = os.path.dirname(desktop.settings_folder)
    stored = {"windowX": 200, "windowY": 150, "shouldMuteInput": "1"}
    places = [
        ("read-only settings folder with a file", desktop.settings_folder, "size=64k", True, "ro"),
        ("read-only .config", config, "size=64k", False, "ro"),
        ("full settings folder", desktop.settings_folder, "size=8k", True, "full"),
    ]
    for label, mount_point, options, with_file, kind in places:
        log("-- %s" % label)
        mounted = desktop.mount_tmpfs(mount_point, options)
        if not mounted:
            if kind == "full":
                log("note: %s is left out: only a small tmpfs can be filled safely" % label)
                continue
            # Without a mount the place is only taken away by permission bits, which root writes
            # through: then this run still checks that the app starts and quits cleanly.
            log("note: %s falls back to permission bits%s" % (label, " (ignored by root)" if os.geteuid() == 0 else ""))
            os.makedirs(mount_point, exist_ok=True)
        if with_file:
            desktop.write_settings(stored)
        before = open(desktop.settings_path, "rb").read() if with_file else None
        if kind == "full":
            filler = os.open(os.path.join(mount_point, "filler"), os.O_WRONLY | os.O_CREAT, 0o644)
            try:
                while os.write(filler, b"x" * 512) > 0:
                    pass
            except OSError:
                pass
            finally:
                os.close(filler)
        elif mounted:
            desktop.remount_read_only(mount_point)
        else:
            os.chmod(mount_point, 0o555)

        with App(desktop, args.app) as app:
            if with_file:
                expect(app.geometry()[:2] == (200, 150), "%s: the stored position is still read" % label)
            time.sleep(1.0)
            desktop.screenshot(kind)
            expect_alive(app, "(%s)" % label)
            app.click_close_button()
            expect(app.wait_for_exit() == 0, "%s: the close button quits cleanly" % label)
        if with_file and (mounted or os.geteuid() != 0):
            expect(open(desktop.settings_path, "rb").read() == before, "%s: the stored file is kept whole" % label)
        desktop.unmount_all()
        if os.path.isdir(mount_point):
            os.chmod(mount_point, 0o755)
        shutil.rmtree(config, ignore_errors=True)


def case_window(args, desktop):
    """The position survives a restart; the window cannot be resized or maximised."""
    desktop.write_settings({"windowX": 200, "windowY": 150})
    with App(desktop, args.app) as app:
        x, y, w, h = app.geometry()
        expect((x, y) == (200, 150), "the stored position is used (%d, %d)" % (x, y))

        # Drag the title bar by 120, 60, away from the buttons.
        b = app.border()
        grab = (x + w // 2, y + b + TITLE_BAR_HEIGHT // 2)
        desktop.move_pointer(grab[0], grab[1])
        desktop.xdotool("mousedown", 1)
        for i in range(1, 7):
            desktop.xdotool("mousemove", "--sync", grab[0] + 20 * i, grab[1] + 10 * i)
            time.sleep(0.03)
        desktop.xdotool("mouseup", 1)
        time.sleep(0.3)
        moved = app.geometry()
        expect(moved[:2] == (320, 210), "dragging the title bar moves the window to %s" % (moved[:2],))

        # Neither a drag on the corner nor a double-click on the title bar changes its size.
        corner = (moved[0] + moved[2] - 2, moved[1] + moved[3] - 2)
        desktop.move_pointer(corner[0], corner[1])
        desktop.xdotool("mousedown", 1, "mousemove", "--sync", corner[0] + 80, corner[1] + 80, "mouseup", 1)
        desktop.move_pointer(moved[0] + moved[2] // 2, moved[1] + b + 8)
        desktop.xdotool("click", "--repeat", 2, 1)
        time.sleep(0.3)
        expect(app.geometry()[2:] == (w, h), "the window keeps its size %dx%d" % (w, h))

        desktop.screenshot("moved")
        app.click_close_button()
        app.wait_for_exit()

    settings = desktop.read_settings()
    expect((settings["windowX"], settings["windowY"]) == ("320", "210"), "the new position is saved")
    with App(desktop, args.app) as app:
        expect(app.geometry()[:2] == (320, 210), "the window reopens where it was left")
        app.click_close_button()
        app.wait_for_exit()


def case_two_instances(args, desktop):
    """A second start opens a second window beside the first, and each quits on its own."""
    with App(desktop, args.app) as first:
        with App(desktop, args.app) as second:
            windows = desktop.run("xdotool", "search", "--onlyvisible", "--name", "^Orvanta$").split()
            expect(len(windows) == 2, "two Orvanta windows are open (%d)" % len(windows))
            expect(first.process.poll() is None, "the first instance is still running")
            second.window = [w for w in windows if w != first.window][0]
            second.click_close_button()
            expect(second.wait_for_exit() == 0, "the second instance quits by its close button")
        expect(first.process.poll() is None, "the first instance outlives the second")
        first.click_close_button()
        expect(first.wait_for_exit() == 0, "the first instance quits by its own close button")


def case_quit_signal(args, desktop, signal_number):
    desktop.write_settings({"filterState": state_for_reference(432.0), "windowX": 60, "windowY": 40})
    with App(desktop, args.app) as app:
        # A reset forgets the stored 432; only the quit request can bring a
        # reference back into the file.
        app.choose_option(1)
        wait_until("filterState to leave the settings file",
                   lambda: "filterState" not in desktop.read_settings(), 8, 0.25)
        app.process.send_signal(signal_number)
        status = app.wait_for_exit()
        expect(status == 0, "the app shuts down cleanly on %s (status %d)" % (signal.Signals(signal_number).name, status))

    settings = desktop.read_settings()
    expect("filterState" in settings and reference_in_state(settings["filterState"]) == 440.0,
           "the quit request saved the reference")
    expect((settings.get("windowX"), settings.get("windowY")) == ("60", "40"), "the window position is saved")
    expect("audioSetup" in settings and settings.get("shouldMuteInput") == "1", "the audio settings are saved")


def process_cpu_seconds(pid):
    """User and system CPU time of a process so far, from /proc/PID/stat."""
    with open("/proc/%d/stat" % pid) as f:
        # The command name may hold spaces; the fields after it are plain.
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def cpu_share(app, seconds):
    """The app's share of one core over the next `seconds` of wall time, in per cent."""
    cpu_before, wall_before = process_cpu_seconds(app.process.pid), time.monotonic()
    time.sleep(seconds)
    cpu_after, wall_after = process_cpu_seconds(app.process.pid), time.monotonic()
    return 100.0 * (cpu_after - cpu_before) / (wall_after - wall_before)


def case_cpu_idle_live(args, desktop):
    """Logs the app's CPU share with nothing to hear and with a steady 440 Hz tone, 20 s each.

    The figures are measured, not asserted: other work on the machine moves them.
    What is checked is that each measurement saw the display in the state it names."""
    desktop.start_jack()
    desktop.write_settings({"audioSetup": jack_device_setup(), "shouldMuteInput": "0"})
    with App(desktop, args.app) as app:
        expect(not app.notice_shown(), "the input is live")

        # Nothing heard since the start, so the hold has long run out.
        time.sleep(2.0)
        idle = cpu_share(app, 20.0)
        shot = desktop.screenshot("cpu-idle")
        expect_not_colour("the gauge centre after the idle measurement", probe(app, shot, BALL_AT_ZERO), TUNE_GREEN, 40)
        log("measured: cpu idle %.2f %% of one core over 20 s (no pitch, hold faded)" % idle)

        play_and_look(app, args.tone_client, 440.0, "cpu-live-start", BALL_AT_ZERO, TUNE_GREEN, 24)
        live = cpu_share(app, 20.0)
        shot = desktop.screenshot("cpu-live-end")
        # On a loaded machine the reading may wander a few cents, which tints
        # the ball towards amber; it is still there, in a colour of the tone.
        ball = probe(app, shot, BALL_AT_ZERO)
        nearest = min(colour_distance(ball, mix(TUNE_GREEN, TUNE_AMBER, p / 20.0)) for p in range(21))
        expect(nearest <= 24, "the ball at the top of the gauge after the live measurement is %s, "
               "between green and amber" % hex_colour(ball))
        log("measured: cpu live %.2f %% of one core over 20 s (steady 440 Hz)" % live)

        app.stop_tone()
        app.click_close_button()
        expect(app.wait_for_exit() == 0, "the app exits cleanly after its close button")


CASES = {
    "first-start": case_first_start,
    "no-device": case_no_device,
    "live-tone": case_live_tone,
    "reference-drag": case_reference_drag,
    "reset": case_reset,
    "corrupt-settings": case_corrupt_settings,
    "window": case_window,
    "two-instances": case_two_instances,
    "settings-mutated": case_settings_mutated,
    "jack-gone": case_jack_gone,
    "settings-readonly": case_settings_readonly,
    "cpu-idle-live": case_cpu_idle_live,
    "sigterm": lambda args, desktop: case_quit_signal(args, desktop, signal.SIGTERM),
    "sigint": lambda args, desktop: case_quit_signal(args, desktop, signal.SIGINT),
}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--app", required=True)
    parser.add_argument("--tone-client", required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("case", choices=sorted(CASES))
    args = parser.parse_args()
    os.makedirs(args.output, exist_ok=True)

    try:
        with Desktop(args.case, args.output) as desktop:
            try:
                CASES[args.case](args, desktop)
            except Failure:
                try:
                    desktop.screenshot("failure")
                except Exception:
                    pass
                for path in desktop.logs:
                    if path.endswith("-app.log") and os.path.getsize(path) > 0:
                        log("--- %s\n%s" % (path, open(path, errors="replace").read()[-4000:]))
                raise
    except Failure as e:
        log("FAILED: %s" % e)
        return 1
    log("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
