"""Our JACK recorder (orvanta-recorder, tests/plugins/daw-hosts/RecorderClient.c)
on some ports, recorded side by side from the same JACK cycles."""

import os

from . import talking
from .checks import expect, wait_until


class Recorder:
    """Our recorder on some ports, the tone's first: it keeps the frames from
    the tone's onset on in memory and stays in the graph until it is told to
    write them and go. So no client leaves the server while it freewheels, a
    change that can leave a host waiting for the client that went; and the
    recording cannot end before the host has followed the server back into
    real time."""

    # Its JACK client's name, and so its node's in a PipeWire graph.
    CLIENT = "orvanta-recorder"

    def __init__(self, session, binary, frames, ports):
        self.process = talking.start(session, "recorder", [binary, str(frames)] + ports, stop_timeout=10)
        talking.wait_for_line("the recorder connected", self.process, "ready", 20)

    def recorded(self):
        """How many frames it holds so far."""
        return int(talking.ask("the recorder's count", self.process, "frames?", "frames ", 10).split()[1])

    def write(self, path):
        answer = talking.ask("the recorder's file", self.process, "write " + path, ("ok", "?"), 30)
        expect(answer == "ok", "the recorder wrote %s" % os.path.basename(path))

    def finish(self):
        """Ends it as it should end: its input closed, its status 0."""
        self.process.stdin.close()
        wait_until("the recorder to exit", lambda: self.process.poll() is not None, 10, log_time=True)
        expect(self.process.returncode == 0, "the recorder exited cleanly (%d)" % self.process.returncode)
