"""A JACK dummy server of a case's own, and its clients."""

import subprocess

from . import processes
from .checks import Failure, wait_until


class JackExited(Failure):
    """jackd gave up while starting; a caller may try again under the same name."""


class JackServer:
    def __init__(self, name, process):
        self.name = name
        self.process = process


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

    wait_until("the JACK server %s" % name, answers, timeout, 0.1)
    return JackServer(name, process)


def stop_jack(server):
    if server is not None:
        processes.stop(server.process)
