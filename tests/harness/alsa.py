"""ALSA's configuration for one case, whatever the machine's says, or the
machine's own for a case that meets what a user's programs meet.

The machine's fragments in /etc/alsa/conf.d are left out: pipewire-alsa's
makes PipeWire ALSA's default device for the whole machine, and others add
devices (JACK's, PulseAudio's) that a program scanning ALSA's devices may
open in place of the default. A case's programs read the system's alsa.conf,
which defines ALSA's plugin types and the cards, then the case's own
fragment, then the private HOME's ~/.asoundrc (which a case may write, as
the Wine prefix does)."""

import os
import re

from . import packages
from .checks import Failure, log

SYSTEM_CONFIG = "/usr/share/alsa/alsa.conf"
PIPEWIRE_FRAGMENT = "/usr/share/alsa/alsa.conf.d/50-pipewire.conf"

# The default device of each kind of case. Without a sound card, "none"
# opens nothing, as on a machine with ALSA alone.
DEFAULTS = {
    "none": "",
    # As pipewire-alsa's 99-pipewire-default.conf names it.
    "pipewire": ('<%s>\npcm.!default { type pipewire playback_node "-1" capture_node "-1" }\n'
                 'ctl.!default { type pipewire }\n' % PIPEWIRE_FRAGMENT),
}

# The devices of ALSA's plugins that cases choose by name, and the Debian
# package that brings each.
PLUGIN_DEVICES = {"jack": "libasound2-plugins", "pulse": "libasound2-plugins", "pipewire": "pipewire-alsa"}

# The first hook of alsa.conf, which loads the machine's fragments and the
# user's files.
_FIRST_HOOK = re.compile(r"^@hooks \[\n.*?^\]\n", re.S | re.M)


class AlsaConfig:
    """The case's alsa.conf and its fragment, in a folder of the session's;
    ALSA_CONFIG_PATH names it."""

    def __init__(self, folder):
        os.makedirs(folder, exist_ok=True)
        self.path = os.path.join(folder, "alsa.conf")
        self.fragment = os.path.join(folder, "case.conf")
        with open(SYSTEM_CONFIG) as f:
            text = f.read()
        hooks = ('@hooks [\n\t{\n\t\tfunc load\n\t\tfiles [\n\t\t\t"%s"\n\t\t\t"~/.asoundrc"\n\t\t]\n'
                 '\t\terrors false\n\t}\n]\n' % self.fragment)
        text, found = _FIRST_HOOK.subn(hooks, text, count=1)
        if not found:
            raise Failure("%s has no hook that loads the machine's fragments" % SYSTEM_CONFIG)
        with open(self.path, "w") as f:
            f.write(text)
        self.set_default("none")

    def set_default(self, kind):
        """Makes ALSA's default device the one of that kind for every program started from now on."""
        with open(self.fragment, "w") as f:
            f.write(DEFAULTS[kind])
        self.default = kind

    def use_machine_config(self):
        """Makes every program started from now on read the machine's own
        configuration, its fragments in /etc/alsa/conf.d included, as a user's
        programs do (the private HOME's ~/.asoundrc still comes last)."""
        self.default = "machine"

    def env(self, env):
        env = dict(env)
        if self.default == "machine":
            env.pop("ALSA_CONFIG_PATH", None)
        else:
            env["ALSA_CONFIG_PATH"] = self.path
        return env


# Lists ALSA's PCM devices as JUCE's ALSA device type names them (its
# enumerateAlsaPCMDevices): each hint's description with its line breaks as
# "; ", or its name; "null" and the "default:", "sysdefault:" and "plughw:"
# forms left out; "dmix" never an input, "dsnoop" never an output. Run in a
# program of its own, which reads the configuration the case's environment names.
_LIST_DEVICES = r'''
import ctypes
alsa = ctypes.CDLL("libasound.so.2")
libc = ctypes.CDLL(None)
alsa.snd_device_name_get_hint.restype = ctypes.c_void_p
alsa.snd_device_name_get_hint.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
hints = ctypes.POINTER(ctypes.c_void_p)()
if alsa.snd_device_name_hint(-1, b"pcm", ctypes.byref(hints)) == 0:
    i = 0
    while hints[i]:
        fields = []
        for key in (b"NAME", b"DESC", b"IOID"):
            text = alsa.snd_device_name_get_hint(hints[i], key)
            fields.append(ctypes.string_at(text).decode() if text else "")
            if text:
                libc.free(ctypes.c_void_p(text))
        print("\t".join(field.replace("\n", "; ") for field in fields))
        i += 1
'''


def listed_devices(session, python):
    """The ALSA devices the app's device list holds on the session's
    configuration, as (id, name, as_input, as_output)."""
    devices = []
    for line in session.run(python, "-c", _LIST_DEVICES).splitlines():
        fields = line.split("\t")
        # ALSA's own complaints come on the same stream, in lines of their own.
        if len(fields) != 3:
            continue
        device_id, description, direction = fields
        if not device_id or device_id == "null" or device_id.startswith(("default:", "sysdefault:", "plughw:")):
            continue
        devices.append((device_id, description or device_id,
                        direction != "Output" and not device_id.startswith("dmix"),
                        direction != "Input" and not device_id.startswith("dsnoop")))
    return devices


def expect_listed(devices, device_ids):
    """Fails unless each of device_ids is among devices (as listed_devices
    gives them), naming the package that brings the first one missing."""
    listed = {device[0] for device in devices}
    for device_id in device_ids:
        if device_id not in listed:
            raise Failure(packages.why_missing("ALSA lists no \"%s\" device" % device_id, PLUGIN_DEVICES[device_id]))
    if device_ids:
        log("ok: ALSA lists its %s" % ", ".join('"%s"' % device_id for device_id in device_ids))
