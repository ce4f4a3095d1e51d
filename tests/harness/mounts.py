"""Whether a case may mount file systems, and where it can when it may not.

A case that mounts (a read-only or a full tmpfs under its HOME) needs the
right to. Root has it on most machines, but not in a container without
CAP_SYS_ADMIN; an unprivileged user does not have it at all. Both can still
mount in a user namespace of their own with a mount namespace inside it,
where they are root over mounts that nothing outside sees; the case's
programs run in it too, so they see the mounts."""

import os
import shutil
import subprocess
import tempfile

# A case run again inside its namespace finds this in its environment.
INSIDE_NAMESPACE = "ORVANTA_MOUNT_NAMESPACE"
NAMESPACE_COMMAND = ["unshare", "--user", "--map-root-user", "--mount"]


def first_line(output):
    lines = output.decode(errors="replace").strip().splitlines()
    return lines[0] if lines else ""


def why_not_mount():
    """None where a tmpfs can be mounted here; otherwise what mount said."""
    folder = tempfile.mkdtemp(prefix="orvanta-mount-probe-")
    try:
        result = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=4k", "orvanta-probe", folder],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=10)
        if result.returncode != 0:
            return first_line(result.stdout) or "mount exited with %d" % result.returncode
        subprocess.run(["umount", folder], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10)
        return None
    finally:
        os.rmdir(folder)


def why_no_namespace():
    """None where a user namespace with a mount namespace can be made here;
    otherwise what unshare said."""
    if shutil.which("unshare") is None:
        return "no unshare (util-linux)"
    result = subprocess.run(NAMESPACE_COMMAND + ["true"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            timeout=10)
    if result.returncode != 0:
        return first_line(result.stdout) or "unshare exited with %d" % result.returncode
    return None


def inside_namespace():
    return os.environ.get(INSIDE_NAMESPACE) == "1"


def run_inside_namespace(argv):
    """Runs argv again in a user and mount namespace of its own and returns its exit status."""
    return subprocess.call(NAMESPACE_COMMAND + ["--"] + argv, env=dict(os.environ, **{INSIDE_NAMESPACE: "1"}))
