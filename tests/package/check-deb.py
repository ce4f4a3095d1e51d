#!/usr/bin/env python3
"""Checks the Debian package as a Debian user meets it.

    tests/package/check-deb.py --deb PATH --newer-than orvanta --identity JSON --formats "VST3 LV2"
                               --tone-client PATH --geometry JSON --output DIR

  - it is there, made after the build's program (tools/package.sh deb makes
    it), and named orvanta_<version>-1_amd64.deb;
  - its contents are exactly the programs, the plugins of the formats named,
    the menu entry, the icons, the metainfo, the man pages, the documents
    and lintian's overrides, and its Depends come from dpkg-shlibdeps, JACK's
    library among them;
  - lintian reports no error and no warning, apart from those its overrides
    in the package name, each with its reason, and none of the overrides is
    left unused;
  - desktop-file-validate and `appstreamcli validate --no-net` pass the
    shipped desktop entry and metainfo without a remark;
  - in a throw-away root (an overlay over / in a mount namespace of its own,
    entered by chroot), `apt-get install ./orvanta_*.deb` installs it; the
    installed orvanta-analyze reads a generated WAV, the installed orvanta
    starts under Xvfb and a JACK dummy server and shows a 440 Hz tone as a
    green ball, lv2ls finds the LV2 plugin in /usr/lib/lv2; then
    `apt-get purge orvanta` leaves none of the package's files behind.

The machine itself is never changed: other tests look for installed
programs and plugins. Needs root, for the mounts. Exits 0 passed, 1 failed.
"""

import argparse
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import wave

from harness import geometry, identity, processes
from harness.app import App, play_and_look, write_settings
from harness.checks import exit_status, expect, expect_colour, expect_made_after, log
from harness.session import Session
from harness.settings import jack_device_setup

APP_ID = "org.orvanta.Orvanta"
LINTIAN_OVERRIDES = "/usr/share/lintian/overrides/orvanta"

# Every file the package holds, apart from the plugin bundles' insides.
EXPECTED_FILES = [
    "/usr/bin/orvanta",
    "/usr/bin/orvanta-analyze",
    "/usr/share/applications/%s.desktop" % APP_ID,
    "/usr/share/metainfo/%s.metainfo.xml" % APP_ID,
    "/usr/share/icons/hicolor/scalable/apps/%s.svg" % APP_ID,
    "/usr/share/icons/hicolor/48x48/apps/%s.png" % APP_ID,
    "/usr/share/icons/hicolor/128x128/apps/%s.png" % APP_ID,
    "/usr/share/icons/hicolor/256x256/apps/%s.png" % APP_ID,
    "/usr/share/man/man1/orvanta.1.gz",
    "/usr/share/man/man1/orvanta-analyze.1.gz",
    "/usr/share/doc/orvanta/changelog.gz",
    "/usr/share/doc/orvanta/changelog.Debian.gz",
    "/usr/share/doc/orvanta/copyright",
    LINTIAN_OVERRIDES,
]

PLUGIN_BUNDLES = {
    "VST3": "/usr/lib/vst3/Orvanta.vst3",
    "LV2": "/usr/lib/lv2/Orvanta.lv2",
}


def run(*args, check=True, timeout=300, env=None):
    """Runs a tool to its end; what it printed, its standard error included."""
    return processes.run(args, env=env, timeout=timeout, check=check, merge_output=True)


def timed(what, function, *args):
    started = time.monotonic()
    result = function(*args)
    log("measured: %s took %.1f s" % (what, time.monotonic() - started))
    return result


# =============================================================================
def check_file(deb, newer_than, built):
    expect_made_after(deb, newer_than, "tools/package.sh deb")
    name = "orvanta_%s-1_amd64.deb" % built.version
    expect(os.path.basename(deb) == name, "the file is named %s (%s)" % (name, os.path.basename(deb)))


def check_contents(deb, formats, built):
    listing = run("dpkg-deb", "--contents", deb)
    files, modes, not_root = [], {}, []
    for line in listing.splitlines():
        fields = line.split(None, 5)
        path = fields[5].split(" -> ")[0].lstrip(".")
        modes[path.rstrip("/")] = fields[0]
        if fields[1] != "root/root":
            not_root.append(path)
        if not fields[0].startswith("d"):
            files.append(path)
    expect(not not_root, "every path in the package belongs to root/root (%s)" % not_root)

    bundles = {PLUGIN_BUNDLES[f] for f in formats}
    in_bundles = [f for f in files if any(f.startswith(b + "/") for b in bundles)]
    others = sorted(set(files) - set(in_bundles))
    expect(others == sorted(EXPECTED_FILES),
           "the package holds exactly the expected files besides the plugins (missing %s, extra %s)"
           % (sorted(set(EXPECTED_FILES) - set(others)), sorted(set(others) - set(EXPECTED_FILES))))
    for bundle in sorted(bundles):
        inside = [f for f in in_bundles if f.startswith(bundle + "/")]
        binaries = [f for f in inside if f.endswith(".so")]
        expect(binaries, "%s holds its plugin binary (%s)" % (bundle, inside))
    for name in ("/usr/bin/orvanta", "/usr/bin/orvanta-analyze"):
        expect(modes[name] == "-rwxr-xr-x", "%s is executable by all (%s)" % (name, modes[name]))

    fields = {}
    for line in run("dpkg-deb", "--field", deb).splitlines():
        if line and not line[0].isspace() and ":" in line:
            key, _, value = line.partition(":")
            fields[key] = value.strip()
    version = "%s-1" % built.version
    expect(fields.get("Package") == "orvanta" and fields.get("Version") == version
           and fields.get("Architecture") == "amd64", "the package is orvanta %s for amd64 (%s %s for %s)"
           % (version, fields.get("Package"), fields.get("Version"), fields.get("Architecture")))
    depends = [d.strip() for d in fields.get("Depends", "").split(",")]
    log("Depends: %s" % ", ".join(depends))
    expect(any(re.match(r"libc6 \(>= [0-9.]+\)", d) for d in depends),
           "Depends carries versioned libc6 from dpkg-shlibdeps")
    expect(any(d.startswith("libjack-jackd2-0") and "| libjack-0.125" in d for d in depends),
           "JACK's library is a dependency in Debian's form (libjack-jackd2-0 | libjack-0.125)")
    log("measured: the package is %d bytes, %d files" % (os.path.getsize(deb), len(files)))


# =============================================================================
def lintian_overrides(unpacked):
    """The tags of the lintian overrides the package carries, each of which
    must come after a comment that gives its reason."""
    tags, reason = [], False
    with open(unpacked + LINTIAN_OVERRIDES) as f:
        for line in f:
            line = line.strip()
            if line.startswith("#"):
                reason = True
            elif not line:
                reason = False
            else:
                expect(reason, "the lintian override %r comes with its reason" % line)
                # [package[ type]: ]tag[ context]
                tags.append(re.match(r"^(?:[^:\[]*:\s*)?(\S+)", line).group(1))
    return tags


def check_lintian(deb, unpacked):
    overridden = lintian_overrides(unpacked)
    log("the package overrides lintian's %s" % ", ".join(overridden))
    # Its tags alone: lintian's complaint about running as root goes to
    # standard error, and could land inside a tag's line.
    output = processes.run(["lintian", "--tag-display-limit", "0", "--display-level", ">=warning",
                            "--show-overrides", deb], timeout=300, check=False)
    log("lintian says:\n%s" % (output.strip() or "(nothing)"))
    tags = [line.split() for line in output.splitlines() if re.match(r"^[EWO]: orvanta", line)]
    errors = [t for t in tags if t[0] == "E:"]
    expect(not errors, "lintian reports no error (%d)" % len(errors))
    warnings = sorted({t[2] for t in tags if t[0] == "W:"})
    expect(not warnings, "lintian reports no warning that the package does not override with a reason (%s)"
           % warnings)
    used = {t[2] for t in tags if t[0] == "O:"}
    expect(used == set(overridden), "every lintian override is used (overridden %s, used %s)"
           % (sorted(overridden), sorted(used)))


def check_validators(unpacked):
    desktop = os.path.join(unpacked, "usr/share/applications/%s.desktop" % APP_ID)
    metainfo = os.path.join(unpacked, "usr/share/metainfo/%s.metainfo.xml" % APP_ID)
    result = subprocess.run(["desktop-file-validate", desktop], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    expect(result.returncode == 0 and not result.stdout.strip(),
           "desktop-file-validate passes the desktop entry (%r)" % result.stdout.decode())
    result = subprocess.run(["appstreamcli", "validate", "--no-net", "--no-color", metainfo],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    remarks = [line for line in result.stdout.decode().splitlines() if re.match(r"^[EWI]: ", line)]
    expect(result.returncode == 0 and not remarks,
           "appstreamcli validate --no-net passes the metainfo (%r)" % result.stdout.decode())


# =============================================================================
# The throw-away root.

class ThrowAwayRoot:
    """An overlay over / whose changes live in a tmpfs of this mount namespace, entered by chroot.

    /proc, /sys, /dev (with /dev/shm, where JACK keeps its sockets) and /tmp
    (with the X sockets) are the machine's own, so servers started outside
    are reached from inside. Everything else that the package changes stays in
    the tmpfs and is gone when the namespace ends."""

    def __init__(self):
        self.base = tempfile.mkdtemp(prefix="orvanta-deb-root-", dir="/var/tmp")
        self.path = os.path.join(self.base, "root")

    def __enter__(self):
        run("mount", "-t", "tmpfs", "-o", "size=2g,mode=0755", "orvanta-deb-root", self.base)
        for name in ("upper", "work", "root"):
            os.mkdir(os.path.join(self.base, name))
        run("mount", "-t", "overlay", "overlay", "-o",
            "lowerdir=/,upperdir=%s/upper,workdir=%s/work" % (self.base, self.base), self.path)
        for name in ("proc", "sys", "dev", "tmp"):
            run("mount", "--rbind", "/" + name, os.path.join(self.path, name))
        return self

    def __exit__(self, *exc):
        # The namespace's mounts go with it; unmounting here lets the folder go too.
        subprocess.run(["umount", "-R", self.base], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.rmdir(self.base)
        return False

    def run(self, *args, check=True, timeout=300):
        env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        env.pop("LV2_PATH", None)
        env.pop("VST3_PATH", None)
        return run("chroot", self.path, *args, check=check, timeout=timeout, env=env)

    def exists(self, path):
        return os.path.lexists(self.path + path)


def write_tone_wav(path, frequency, seconds=1.0, rate=48000):
    with wave.open(path, "wb") as f:
        f.setnchannels(1)
        f.setsampwidth(2)
        f.setframerate(rate)
        f.writeframes(b"".join(struct.pack("<h", round(16000 * math.sin(2 * math.pi * frequency * i / rate)))
                               for i in range(int(seconds * rate))))


def check_analyze(root, scratch):
    wav = os.path.join(scratch, "a4.wav")
    write_tone_wav(wav, 440.0)
    rows = [line.split(",") for line in root.run("/usr/bin/orvanta-analyze", wav).splitlines()
            if line and line[0].isdigit()]
    pitched = [r for r in rows if r[1] == "1"]
    expect(len(rows) >= 40, "the installed orvanta-analyze prints a line per analysis (%d)" % len(rows))
    settled = pitched[4:]
    expect(settled and all(r[2] == "69" and abs(float(r[3])) < 2.0 for r in settled),
           "it reads the 440 Hz WAV as A4 within 2 cents (%d pitched lines)" % len(pitched))


def check_app(root, args, scratch):
    version_line = "%s %s\n" % (args.identity.product_name, args.identity.version)
    expect(root.run("/usr/bin/orvanta", "--version").startswith(version_line),
           "the installed orvanta answers --version with %r" % version_line)
    launcher = os.path.join(scratch, "orvanta-in-root")
    with open(launcher, "w") as f:
        f.write("#!/bin/sh\nexec chroot '%s' /usr/bin/orvanta \"$@\"\n" % root.path)
    os.chmod(launcher, 0o755)

    with Session("deb-installed", args.output) as session:
        session.start_x()
        session.start_jack()
        write_settings(session, {"audioSetup": jack_device_setup(), "shouldMuteInput": "0"})
        with App(session, launcher, args.geometry) as app:
            centre, green = app.display.ball_centre(0), app.display["tuneGreen"]
            shot = play_and_look(app, args.tone_client, 440.0, "installed-440Hz", centre, green, 24)
            expect_colour("the installed app's ball for 440 Hz", app.probe(shot, centre), green, 24)
            app.stop_tone()
            app.quit(what="the installed app")


def lv2_plugins(root):
    """What lv2ls lists in the root's /usr/lib/lv2 alone, so that bundles elsewhere cannot stand in."""
    return root.run("env", "LV2_PATH=/usr/lib/lv2", "lv2ls").split()


def check_plugins(root, formats, lv2_uri):
    if "LV2" in formats:
        plugins = lv2_plugins(root)
        expect(lv2_uri in plugins, "lv2ls finds %s in the root's /usr/lib/lv2 (%s)" % (lv2_uri, plugins))
    if "VST3" in formats:
        expect(root.exists("/usr/lib/vst3/Orvanta.vst3/Contents/x86_64-linux/Orvanta.so"),
               "the VST3 bundle is installed in /usr/lib/vst3")


def check_install_and_purge(args):
    scratch = tempfile.mkdtemp(prefix="orvanta-deb-scratch-")
    try:
        with ThrowAwayRoot() as root:
            deb_inside = "/root/" + os.path.basename(args.deb)
            shutil.copy(args.deb, root.path + deb_inside)
            expect("orvanta" not in root.run("dpkg-query", "-W", "-f=${Package}\\n", check=False).split(),
                   "orvanta is not installed in the fresh root")
            lv2_uri = args.identity.lv2_uri
            if "LV2" in args.formats.split():
                expect(lv2_uri not in lv2_plugins(root), "lv2ls does not find the plugin before the install")
            timed("apt-get install", root.run, "apt-get", "install", "-y", "-q", "--no-install-recommends", deb_inside)
            status = root.run("dpkg-query", "-W", "-f=${Status}", "orvanta")
            expect(status == "install ok installed", "apt-get installed the package (%s)" % status)
            owned = [p for p in root.run("dpkg-query", "-L", "orvanta").splitlines() if p.startswith("/")]
            missing = [p for p in EXPECTED_FILES if p not in owned or not root.exists(p)]
            expect(not missing, "every expected file is installed and the package's own (missing %s)" % missing)

            check_analyze(root, scratch)
            check_app(root, args, scratch)
            check_plugins(root, args.formats.split(), lv2_uri)

            timed("apt-get purge", root.run, "apt-get", "purge", "-y", "-q", "orvanta")
            status = root.run("dpkg-query", "-W", "-f=${Status}", "orvanta", check=False)
            expect("installed" not in status.replace("not-installed", ""),
                   "the package is gone from dpkg's records (%r)" % status)
            left = []
            for path in owned:
                if not root.exists(path):
                    continue
                if os.path.isdir(root.path + path) and not os.path.islink(root.path + path):
                    # A folder may stay where other packages' files live.
                    if root.run("dpkg-query", "-S", path, check=False).strip().startswith("dpkg-query:"):
                        left.append(path)
                else:
                    left.append(path)
            expect(not left, "apt-get purge leaves none of the package's %d paths behind (%s)" % (len(owned), left))
            if "LV2" in args.formats.split():
                expect(lv2_uri not in lv2_plugins(root), "lv2ls no longer finds the plugin")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def check(args):
    check_file(args.deb, args.newer_than, args.identity)
    expect(os.geteuid() == 0, "running as root, as the throw-away root's mounts need")
    timed("the contents check", check_contents, args.deb, args.formats.split(), args.identity)
    unpacked = tempfile.mkdtemp(prefix="orvanta-deb-unpacked-")
    try:
        run("dpkg-deb", "--extract", args.deb, unpacked)
        timed("lintian", check_lintian, args.deb, unpacked)
        check_validators(unpacked)
    finally:
        shutil.rmtree(unpacked, ignore_errors=True)

    # The install runs in a mount namespace of its own, so that its mounts
    # can never outlive it or be seen by the machine's other processes.
    result = subprocess.run(["unshare", "--mount", "--propagation", "private", sys.executable,
                             os.path.abspath(__file__), "--install-only"] + sys.argv[1:])
    expect(result.returncode == 0, "the install and purge in a throw-away root pass")


# =============================================================================
def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--deb", required=True, help="the package tools/package.sh deb made")
    parser.add_argument("--newer-than", required=True, help="the build's program, which the package must be newer than")
    parser.add_argument("--identity", required=True, type=identity.load, help="identity.json from the build")
    parser.add_argument("--formats", default="", help="the plugin formats the package must hold, such as \"VST3 LV2\"")
    parser.add_argument("--tone-client", required=True)
    parser.add_argument("--geometry", required=True, type=geometry.load, help="display-geometry.json from the build")
    parser.add_argument("--output", required=True)
    parser.add_argument("--install-only", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    args.deb = os.path.abspath(args.deb)
    os.makedirs(args.output, exist_ok=True)
    processes.install_exit_handlers()

    if args.install_only:
        return exit_status(timed, "the install and purge in a throw-away root", check_install_and_purge, args)
    return exit_status(check, args)


if __name__ == "__main__":
    sys.exit(main())
