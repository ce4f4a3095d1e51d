"""Console jalv, as Debian ships it, running an LV2 plugin as a JACK client
of the case's server."""

from . import checks, talking
from .checks import Failure

CLIENT = "orvanta-jalv"


class Jalv:
    """jalv running one plugin; its console keeps running while its standard
    input stays open, and it is ended when the session closes."""

    def __init__(self, session, uri, client=CLIENT):
        self.session = session
        self.client = client
        self.process = talking.start(session, "jalv", ["jalv", "-n", client, "-x", uri], stop_timeout=10)

    def audio_ports(self, timeout=30):
        """Its audio ports as (inputs, outputs), once it has registered both."""
        def ports():
            if self.process.poll() is not None:
                raise Failure("jalv exited with status %d" % self.process.returncode)
            inputs, outputs = self.session.jack_audio_ports(self.client)
            return (inputs, outputs) if inputs and outputs else None

        return checks.wait_until("jalv's audio ports", ports, timeout, 0.1, log_time=True)

    def is_running(self):
        return self.process.poll() is None
