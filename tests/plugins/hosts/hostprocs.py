"""Process control for the tests that run Orvanta's plugins in other hosts.

A Sandbox is one test's private world: a HOME of its own, a JACK dummy server
under a name of its own, a folder of logs, and every process the test starts.
Each process gets its own process group, so a host that spawns helpers (Ardour
runs its plugin scanner as a child) is ended with them. Everything is ended by
PID on every way out: a normal return, a failure, and SIGTERM or SIGINT sent
to the test, which are turned into an exception so that the cleanup runs.
"""

import hashlib
import os
import select
import shutil
import signal
import struct
import subprocess
import tempfile
import threading
import time


class Failure(Exception):
    pass


class Terminated(Exception):
    pass


def log(message):
    print(message, flush=True)


def wait_until(what, condition, timeout, interval=0.05):
    """Polls condition until it returns something truthy; fails after timeout
    seconds. Logs how long the wait took, since that is worth watching but is
    never a reason to fail."""
    started = time.monotonic()
    while True:
        result = condition()
        if result:
            log("measured: %s after %.2f s" % (what, time.monotonic() - started))
            return result
        if time.monotonic() - started > timeout:
            raise Failure("timed out after %.1f s waiting for %s" % (timeout, what))
        time.sleep(interval)


def end_process(process, timeout=5.0):
    """Ends a process this test started, and its process group: SIGTERM, then
    SIGKILL if it lingers. Waits a bounded time for each."""
    if process is None:
        return
    if process.poll() is not None:
        log("note: %s (pid %d) had already ended with status %d" % (getattr(process, "what", "?"), process.pid,
                                                                   process.returncode))
    else:
        _signal_group(process, signal.SIGTERM)
        try:
            process.wait(timeout)
        except subprocess.TimeoutExpired:
            log("note: pid %d did not end within %.0f s of SIGTERM; killing it" % (process.pid, timeout))
            _signal_group(process, signal.SIGKILL)
            process.wait(timeout)
    # Helpers left behind in the group (a scanner the host started) go too.
    _signal_group(process, signal.SIGKILL)


def _signal_group(process, number):
    try:
        os.killpg(process.pid, number)
    except (ProcessLookupError, PermissionError):
        pass


def _raise_terminated(number, frame):
    raise Terminated("stopped by %s" % signal.Signals(number).name)


class Sandbox:
    """One test's HOME, JACK server, logs and processes."""

    SAMPLE_RATE = 48000
    PERIOD = 256

    def __init__(self, name, output_dir):
        self.name = name
        self.output_dir = output_dir
        os.makedirs(output_dir, exist_ok=True)
        self.root = tempfile.mkdtemp(prefix="orvanta-host-%s-" % name)
        self.home = os.path.join(self.root, "home")
        os.makedirs(self.home)
        # JACK keeps a machine-wide table of eight servers, and a server that
        # is killed outright leaves its entry behind; only a server of the
        # same name takes such an entry back. So the name is fixed for a case
        # and a build folder (the folder its output goes to), and the next
        # run of the case reclaims what a killed run left.
        folder_hash = hashlib.sha1(os.path.abspath(output_dir).encode()).hexdigest()[:8]
        self.jack_name = "orvanta-%s-%s" % (name, folder_hash)
        self.extra_env = {}
        self.processes = []
        self.logs = []
        self.jackd = None

    def __enter__(self):
        self.old_handlers = {n: signal.signal(n, _raise_terminated) for n in (signal.SIGTERM, signal.SIGINT)}
        return self

    def __exit__(self, *exc):
        try:
            self.stop_all()
        finally:
            for number, handler in self.old_handlers.items():
                signal.signal(number, handler)
        return False

    def stop_all(self):
        # A second signal during cleanup must not cut it short.
        for number in self.old_handlers:
            signal.signal(number, signal.SIG_IGN)
        # The JACK server goes first, while its clients are alive to hear that
        # it is going: a server whose client was killed under it does not
        # give back its entry in JACK's machine-wide table of servers.
        if self.jackd is not None:
            self.stop(self.jackd, 15)
        while self.processes:
            process, timeout = self.processes.pop()
            end_process(process, timeout)
        shutil.rmtree(self.root, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def env(self):
        env = dict(os.environ)
        env.update({"HOME": self.home, "JACK_DEFAULT_SERVER": self.jack_name, "JACK_NO_AUDIO_RESERVATION": "1",
                    "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
                    "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
                    "XDG_DATA_HOME": os.path.join(self.home, ".local", "share")})
        for key in ("XDG_RUNTIME_DIR", "WAYLAND_DISPLAY", "LV2_PATH", "VST3_PATH"):
            env.pop(key, None)
        # The hosts run without a display. Without DISPLAY, JUCE inside the
        # plugin would still try ":0.0", which may be another test's Xvfb
        # that is about to go away; a name that cannot exist keeps them apart.
        env["DISPLAY"] = ":none"
        env.update(self.extra_env)
        return env

    def log_path(self, what):
        path = os.path.join(self.output_dir, "%s-%s.log" % (self.name, what))
        if path not in self.logs:
            self.logs.append(path)
        return path

    def start(self, what, argv, stdin=subprocess.DEVNULL, stdout=None, stderr=None, stop_timeout=5.0):
        """Starts a process in its own group; what it prints goes to its log
        unless stdout or stderr is given. It is ended when the sandbox closes."""
        log("starting %s: %s" % (what, " ".join(argv)))
        if stdout is None or stderr is None:
            log_file = open(self.log_path(what), "wb")
            stdout = log_file if stdout is None else stdout
            stderr = (subprocess.STDOUT if stdout is log_file else log_file) if stderr is None else stderr
        process = subprocess.Popen(argv, env=self.env(), stdin=stdin, stdout=stdout, stderr=stderr,
                                   start_new_session=True)
        process.what = what
        self.processes.append((process, stop_timeout))
        return process

    def start_talking(self, what, argv, stop_timeout=5.0):
        """Starts a process whose output is read line by line while it runs:
        every line goes to its log and is kept for wait_for_line."""
        process = self.start(what, argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             stop_timeout=stop_timeout)
        process.lines = []
        log_file = open(self.log_path(what), "wb")

        def read():
            for raw in process.stdout:
                log_file.write(raw)
                log_file.flush()
                process.lines.append(raw.decode(errors="replace").rstrip("\n"))
            log_file.close()

        process.reader = threading.Thread(target=read, daemon=True)
        process.reader.start()
        return process

    def wait_for_line(self, what, process, prefix, timeout, error_prefix=None):
        """The first line of a talking process that starts with prefix; fails
        if the process exits, prints a line starting with error_prefix, or
        does not print the line in time."""
        def line():
            for text in list(process.lines):
                if text.startswith(prefix):
                    return text
                if error_prefix and text.startswith(error_prefix):
                    raise Failure("%s: %s" % (what, text))
            if process.poll() is not None and not process.reader.is_alive():
                raise Failure("%s exited with status %d before printing %r" % (what, process.returncode, prefix))
            return None

        return wait_until(what, line, timeout, 0.05)

    def stop(self, process, timeout=5.0):
        end_process(process, timeout)
        self.processes = [(p, t) for p, t in self.processes if p is not process]

    def run(self, *argv, timeout=30, check=True):
        try:
            result = subprocess.run(list(argv), env=self.env(), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                    stderr=subprocess.STDOUT, timeout=timeout, start_new_session=True)
        except subprocess.TimeoutExpired:
            raise Failure("%s did not finish within %d s" % (" ".join(argv), timeout))
        output = result.stdout.decode(errors="replace")
        if check and result.returncode != 0:
            raise Failure("%s failed with status %d:\n%s" % (" ".join(argv), result.returncode, output.strip()))
        return output

    def show_logs(self, limit=4000):
        for path in self.logs:
            if os.path.exists(path) and os.path.getsize(path) > 0:
                with open(path, errors="replace") as f:
                    log("--- %s\n%s" % (path, f.read()[-limit:]))

    # JACK ----------------------------------------------------------------------
    def start_jack(self, attempts=3):
        """Starts the JACK dummy server and waits until it answers. A server
        that gives up while starting is tried again: several tests start and
        stop servers side by side, and JACK shares one registry among them."""
        for attempt in range(1, attempts + 1):
            self.jackd = self.start("jackd", ["jackd", "--no-realtime", "-n", self.jack_name, "-d", "dummy",
                                              "-r", str(self.SAMPLE_RATE), "-p", str(self.PERIOD)],
                                    stop_timeout=15)

            def server_answers():
                return self.jackd.poll() is not None or self.jack_answers()

            wait_until("the JACK server", server_answers, 20, 0.1)
            if self.jackd.poll() is None:
                return
            log("note: jackd exited with status %d while starting (attempt %d of %d)"
                % (self.jackd.returncode, attempt, attempts))
        raise Failure("jackd did not start")

    def jack_answers(self):
        return subprocess.run(["jack_lsp"], env=self.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              timeout=10).returncode == 0

    def audio_ports(self, client):
        """The audio ports of a JACK client as (inputs, outputs), in the server's order."""
        # jack_lsp prints each port name followed by indented lines for its
        # properties and its type.
        ports = []
        for line in self.run("jack_lsp", "-p", "-t", timeout=10).splitlines():
            if not line.startswith((" ", "\t")):
                ports.append({"name": line.strip(), "props": "", "type": ""})
            elif ports:
                text = line.strip()
                if text.startswith("properties:"):
                    ports[-1]["props"] = text
                else:
                    ports[-1]["type"] = text
        inputs, outputs = [], []
        for port in ports:
            if port["name"].startswith(client + ":") and "audio" in port["type"]:
                (inputs if "input" in port["props"] else outputs).append(port["name"])
        return inputs, outputs

    def connections(self, port):
        listing = self.run("jack_lsp", "-c", port, timeout=10)
        return [line.strip() for line in listing.splitlines()[1:] if line.startswith((" ", "\t"))]

    def connect(self, source, destination):
        self.run("jack_connect", source, destination, timeout=10)

    def disconnect_all(self, port):
        for other in self.connections(port):
            self.run("jack_disconnect", port, other, timeout=10, check=False)


#==============================================================================
class ToneClient:
    """Our JACK tone client, playing into one port."""

    def __init__(self, sandbox, binary, target_port):
        self.sandbox = sandbox
        self.process = sandbox.start("tone", [binary, target_port], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.port = "orvanta-tone:out"
        self.listeners = 1
        line = self._answer(20)
        if line != "ready":
            raise Failure("the tone client did not connect to %s (%r)" % (target_port, line))

    def _answer(self, timeout):
        # The client answers every line; a bounded wait keeps a stuck one from hanging the test.
        ready, _, _ = select.select([self.process.stdout], [], [], timeout)
        if not ready:
            raise Failure("the tone client did not answer within %d s" % timeout)
        return self.process.stdout.readline().decode().strip()

    def also_to(self, port):
        """Feeds the tone to one more port."""
        self.sandbox.connect(self.port, port)
        self.listeners += 1

    def freewheel(self, on):
        """Switches the server's freewheel mode: cycles then run one after
        the other as fast as the clients finish them, with no deadline."""
        self.process.stdin.write(b"freewheel %d\n" % (1 if on else 0))
        self.process.stdin.flush()
        if self._answer(10) != "ok":
            raise Failure("the server refused to switch freewheel mode")

    def play(self, frequency, amplitude):
        self.process.stdin.write(b"%f %f\n" % (frequency, amplitude))
        self.process.stdin.flush()
        if self._answer(10) != "ok":
            raise Failure("the tone client refused %s Hz at %s" % (frequency, amplitude))


#==============================================================================
def read_wav(path):
    """The channels of a PCM WAV file as lists of integers. Reads plain and
    extensible format headers, which is what libsndfile writes for 32 bits."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise Failure("%s is not a WAV file" % path)
    pos, fmt, samples = 12, None, None
    while pos + 8 <= len(data):
        kind, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if kind == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
        elif kind == b"data":
            samples = body
        pos += 8 + size + (size & 1)
    if fmt is None or samples is None:
        raise Failure("%s has no format or no data" % path)
    tag, channels, rate, _, block, bits = fmt
    if tag not in (1, 0xFFFE) or bits != 32 or block != 4 * channels:
        raise Failure("%s is not 32-bit PCM (format %#x, %d bits)" % (path, tag, bits))
    frames = len(samples) // block
    values = struct.unpack("<%di" % (frames * channels), samples[:frames * block])
    return rate, [list(values[c::channels]) for c in range(channels)]
