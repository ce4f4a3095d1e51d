"""The test ASIO driver (tests/windows/asio/driver/) in a session's Wine
prefix: registering it as Windows finds ASIO drivers, telling it what to play,
and reading what it logged and recorded.

The driver reads its settings from the environment of the program that loads
it, so they are set on the session before the app starts; it reads its
control file again every 20 ms, so what it plays can change while it runs."""

import os
import re
import shutil
import xml.etree.ElementTree as ElementTree

import numpy

from .checks import Failure, log, wait_until
from .wav import read_wav

DRIVER_NAME = "Orvanta Test ASIO"
# The driver's class id, as TestAsioDriver.c has it.
DRIVER_CLSID = "{5D0C6E21-7F43-4B8A-9E15-3A2C7D81B6F4}"
SAMPLE_TYPES = ("Float32LSB", "Int32LSB")
# What the driver puts into an output buffer before each bufferSwitch, as
# TestAsioDriver.c has it: a buffer that still holds it was left alone.
UNWRITTEN_WORD = 0x7fc0a510
DEVICE_TYPE = "ASIO"


def windows_path(path):
    """A path of this machine as Wine's drive Z: shows it to a Windows program."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def _reg_string(text):
    return '"%s"' % text.replace("\\", "\\\\").replace('"', '\\"')


def _run_reg(prefix, name, text):
    path = os.path.join(prefix.session.root, name)
    with open(path, "w") as reg:
        reg.write(text)
    prefix.run(["wine", "regedit", "/S", path], name, 120)


def register_driver(prefix, dll):
    """Registers the driver DLL in the prefix: the ASIO key that hosts list
    drivers from, and the COM class they create it through."""
    _run_reg(prefix, "asio-driver.reg", "REGEDIT4\n\n"
             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ASIO\\%s]\n\"CLSID\"=%s\n\"Description\"=%s\n\n"
             "[HKEY_CLASSES_ROOT\\CLSID\\%s]\n@=%s\n\n"
             "[HKEY_CLASSES_ROOT\\CLSID\\%s\\InprocServer32]\n@=%s\n\"ThreadingModel\"=\"Apartment\"\n\n"
             % (DRIVER_NAME, _reg_string(DRIVER_CLSID), _reg_string(DRIVER_NAME),
                DRIVER_CLSID, _reg_string(DRIVER_NAME), DRIVER_CLSID, _reg_string(windows_path(dll))))
    log("registered %s (%s) from %s" % (DRIVER_NAME, DRIVER_CLSID, dll))


def unregister_driver(prefix):
    """Removes both keys again, as a driver's uninstaller does."""
    _run_reg(prefix, "asio-driver-removed.reg", "REGEDIT4\n\n"
             "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\ASIO\\%s]\n\n[-HKEY_CLASSES_ROOT\\CLSID\\%s]\n\n"
             % (DRIVER_NAME, DRIVER_CLSID))
    log("removed %s from the registry" % DRIVER_NAME)


def device_setup(rate, buffer_size):
    """An "audioSetup" element that opens the test driver's first input and output."""
    return ElementTree.Element("DEVICESETUP", deviceType=DEVICE_TYPE, audioOutputDeviceName=DRIVER_NAME,
                               audioInputDeviceName=DRIVER_NAME, audioDeviceRate=str(rate),
                               audioDeviceBufferSize=str(buffer_size), audioDeviceInChans="1",
                               audioDeviceOutChans="1")


class TestDriver:
    """One configuration of the driver: its files live in a folder of the session."""

    def __init__(self, session, name, sample_type="Float32LSB", fault=""):
        if sample_type not in SAMPLE_TYPES:
            raise ValueError("sample type %s is not one of %s" % (sample_type, SAMPLE_TYPES))
        self.session = session
        self.sample_type = sample_type
        self.folder = os.path.join(session.root, "asio-" + name)
        os.makedirs(self.folder, exist_ok=True)
        self.control = os.path.join(self.folder, "control")
        self.log_path = os.path.join(self.folder, "driver.log")
        session.extra_env.update({
            "ORVANTA_TEST_ASIO_SAMPLE_TYPE": sample_type,
            "ORVANTA_TEST_ASIO_CONTROL": windows_path(self.control),
            "ORVANTA_TEST_ASIO_RECORDING": windows_path(self.folder),
            "ORVANTA_TEST_ASIO_LOG": windows_path(self.log_path),
            "ORVANTA_TEST_ASIO_FAULT": fault,
        })
        self.silence()
        # The log is kept in the output folder however the case ends.
        session.on_close(self.keep_log)

    # What input channel 0 carries ------------------------------------------
    def _say(self, text):
        # Written whole and then renamed, so the driver never reads half a line.
        temporary = self.control + ".new"
        with open(temporary, "w") as f:
            f.write(text + "\n")
        os.replace(temporary, self.control)
        self.said = text

    def tone(self, frequency, amplitude=0.5):
        self._say("tone %.6f %.6f" % (frequency, amplitude))

    def silence(self):
        self._say("silence")

    def play_wav(self, path):
        self._say("wav %s" % windows_path(path))

    def wait_until_playing(self, timeout=10):
        """Waits until the driver has read what it was last told to play."""
        wait_until("the test driver to take up \"%s\"" % self.said,
                   lambda: ("source " + self.said) in self.log_lines(), timeout, 0.05)

    # What it logged and recorded -------------------------------------------
    def log_lines(self):
        try:
            with open(self.log_path, errors="replace") as f:
                return [line.strip() for line in f]
        except FileNotFoundError:
            return []

    def keep_log(self):
        """Copies the driver's log into the case's output folder."""
        lines = self.log_lines()
        with open(self.session.log_path("asio-%s-driver" % os.path.basename(self.folder)), "w") as f:
            f.write("\n".join(lines) + "\n")
        return lines

    def wait_for_log(self, line, timeout=20):
        return wait_until("the test driver to log \"%s\"" % line, lambda: line in self.log_lines(), timeout, 0.1,
                          log_time=True)

    def reported_latency(self):
        """The input and output latencies the driver last gave the host."""
        found = [re.match(r"latencies (\d+) (\d+)$", line) for line in self.log_lines()]
        found = [m for m in found if m]
        if not found:
            raise Failure("the host never asked the test driver for its latencies")
        return int(found[-1].group(1)), int(found[-1].group(2))

    def recorded_samples(self, name):
        """How many samples a recording of the running take holds so far."""
        try:
            return max(0, (os.path.getsize(os.path.join(self.folder, name)) - 44) // 4)
        except FileNotFoundError:
            return 0

    def recordings(self):
        """The last take's input channel 0 as fed and output channel 0 as the
        host left it, as (rate, input, output): the raw 32-bit words of the
        sample type, in numpy arrays that both start at the take's start. An
        output buffer the host left alone holds UNWRITTEN_WORD."""
        rates, words = [], []
        for name in ("input.wav", "output.wav"):
            path = os.path.join(self.folder, name)
            rate, _ = read_wav(path)  # a well-formed 32-bit WAV file
            with open(path, "rb") as f:
                data = f.read()
            rates.append(rate)
            words.append(numpy.frombuffer(data, dtype="<i4", offset=44))
        if rates[0] != rates[1]:
            raise Failure("the recordings are at %d and %d Hz" % tuple(rates))
        return rates[0], words[0], words[1]

    def keep_recordings(self):
        """Copies the last take's recordings into the case's output folder."""
        for name in ("input.wav", "output.wav"):
            kept = "%s-asio-%s-%s" % (self.session.name, os.path.basename(self.folder), name)
            shutil.copy(os.path.join(self.folder, name), os.path.join(self.session.output_dir, kept))
