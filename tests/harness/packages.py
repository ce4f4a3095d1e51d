"""What the cases need of the machine's Debian packages. A case whose program,
device or file comes from a package that is not installed fails, with a line
that names the package (tools/install-deps.sh installs them all); it never
skips."""

import shutil
import subprocess

from .checks import Failure


def installed(package):
    """Whether dpkg has the package installed."""
    try:
        result = subprocess.run(["dpkg-query", "-W", "-f=${Status}", package],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, timeout=30)
    except FileNotFoundError:
        return False
    return result.returncode == 0 and "install ok installed" in result.stdout


def why_missing(what, package):
    """The failure line for something that package brings, found missing:
    "what: package is not installed", or, where it is, that it is all the same."""
    if installed(package):
        return "%s, though %s is installed" % (what, package)
    return "%s: %s is not installed" % (what, package)


def expect_programs(programs):
    """Fails, naming their packages, unless every program is on PATH.
    programs: {program: package}."""
    missing = [(program, package) for program, package in programs.items() if shutil.which(program) is None]
    if missing:
        raise Failure("; ".join(why_missing("no %s on PATH" % program, package) for program, package in missing))
