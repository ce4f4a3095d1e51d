"""A JACK dummy server of a case's own, and its clients."""

import subprocess

from . import processes
from .checks import Failure, wait_until


class JackExited(Failure):
    """jackd gave up while starting; a caller may try again under the same name."""


class JackServer:
    def __init__(self, name, process, rate, period):
        self.name = name
        self.process = process
        self.rate = rate
        self.period = period


def client_env(env, server_name):
    """The environment for JACK clients of the named server."""
    env = dict(env)
    env["JACK_DEFAULT_SERVER"] = server_name
    env["JACK_NO_AUDIO_RESERVATION"] = "1"
    # libjack finds the server's sockets from the user id; a runtime folder
    # set for another session would point it elsewhere.
    env.pop("XDG_RUNTIME_DIR", None)
    return env


def ports(env):
    """The port names on the server of env, one string each; none when it does not answer."""
    return processes.run(["jack_lsp"], env=env, check=False).splitlines()


def audio_ports(env, client):
    """The audio ports of a JACK client as (inputs, outputs), in the server's order."""
    # jack_lsp prints each port name followed by indented lines for its
    # properties and its type.
    listed = []
    for line in processes.run(["jack_lsp", "-p", "-t"], env=env).splitlines():
        if not line.startswith((" ", "\t")):
            listed.append({"name": line.strip(), "props": "", "type": ""})
        elif listed:
            text = line.strip()
            if text.startswith("properties:"):
                listed[-1]["props"] = text
            else:
                listed[-1]["type"] = text
    inputs, outputs = [], []
    for port in listed:
        if port["name"].startswith(client + ":") and "audio" in port["type"]:
            (inputs if "input" in port["props"] else outputs).append(port["name"])
    return inputs, outputs


def connections(env, port):
    """The ports connected to a port."""
    listing = processes.run(["jack_lsp", "-c", port], env=env)
    return [line.strip() for line in listing.splitlines()[1:] if line.startswith((" ", "\t"))]


def connect(env, source, destination):
    processes.run(["jack_connect", source, destination], env=env)


def start_jack(name, env, log_file, rate=48000, period=256, timeout=20):
    """Starts `jackd -d dummy` under the given name and returns once jack_lsp reaches it."""
    env = client_env(env, name)
    process = processes.start(["jackd", "--no-realtime", "-n", name, "-d", "dummy", "-r", rate, "-p", period],
                              env=env, stdout=log_file, stderr=subprocess.STDOUT)

    def answers():
        if process.poll() is not None:
            raise JackExited("jackd exited with status %d" % process.returncode)
        return subprocess.run(["jack_lsp"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              timeout=10).returncode == 0

    wait_until("the JACK server %s" % name, answers, timeout, 0.1, log_time=True)
    return JackServer(name, process, rate, period)


def stop_jack(server):
    if server is not None:
        processes.stop(server.process)
