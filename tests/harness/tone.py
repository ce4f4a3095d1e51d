"""The test's JACK tone client (orvanta-tone-client, tests/app/ToneClient.c),
playing into the ports a case connects it to."""

import select
import subprocess

from .checks import Failure


class ToneClient:
    """The tone client, connected to one input port and perhaps more: it takes
    "frequency amplitude" lines and "freewheel 0|1" and answers each with
    "ok". Every answer is awaited for a bounded time, so that a stuck client
    fails the case rather than hanging it. It is ended when its session closes,
    if not before."""

    PORT = "orvanta-tone:out"

    def __init__(self, session, binary, port):
        self.session = session
        self.port = self.PORT
        self.listeners = 1
        self.process = session.start("tone", [binary, port], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=session.log_file("tone"))
        line = self._answer(20)
        if line != "ready":
            raise Failure("tone client did not connect to %s (%r)" % (port, line))

    def _answer(self, timeout):
        ready, _, _ = select.select([self.process.stdout], [], [], timeout)
        if not ready:
            raise Failure("tone client did not answer within %d s" % timeout)
        return self.process.stdout.readline().decode().strip()

    def _command(self, line, refused):
        self.process.stdin.write(line)
        self.process.stdin.flush()
        if self._answer(10) != "ok":
            raise Failure(refused)

    def set(self, frequency, amplitude=0.5):
        self._command(b"%f %f\n" % (frequency, amplitude), "tone client refused %s Hz at %s" % (frequency, amplitude))

    def freewheel(self, on):
        """Switches the server's freewheel mode: cycles then run one after
        the other as fast as the clients finish them, with no deadline."""
        self._command(b"freewheel %d\n" % (1 if on else 0), "the server refused to switch freewheel mode")

    def also_to(self, port):
        """Feeds the tone to one more port."""
        self.session.jack_connect(self.port, port)
        self.listeners += 1

    def stop(self):
        """Closes its input, which ends it, or ends it by its PID if it does not go."""
        if self.process.poll() is None:
            try:
                self.process.stdin.close()
                self.process.wait(5)
            except (OSError, subprocess.TimeoutExpired):
                pass
        self.session.stop(self.process)

    def lost(self):
        """Ends it after its server went away."""
        self.session.stop(self.process)
