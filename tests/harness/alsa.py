"""ALSA's configuration for one case, whatever the machine's says.

The machine's fragments in /etc/alsa/conf.d are left out: pipewire-alsa's
makes PipeWire ALSA's default device for the whole machine, and others add
devices (JACK's, PulseAudio's) that a program scanning ALSA's devices may
open in place of the default. A case's programs read the system's alsa.conf,
which defines ALSA's plugin types and the cards, then the case's own
fragment, then the private HOME's ~/.asoundrc (which a case may write, as
the Wine prefix does)."""

import os
import re

from .checks import Failure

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

    def env(self, env):
        env = dict(env)
        env["ALSA_CONFIG_PATH"] = self.path
        return env
