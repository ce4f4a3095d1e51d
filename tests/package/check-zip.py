#!/usr/bin/env python3
"""Checks the Windows zip as a Windows user meets it.

    tests/package/check-zip.py --zip PATH --newer-than Orvanta.exe --identity JSON
                               --wine-smoke tests/windows/wine-smoke.py --geometry JSON --output DIR [--vst3]

  - it is there, made after the build's Orvanta.exe (tools/package.sh zip
    makes it), and named Orvanta-<version>-windows-x64.zip;
  - its listing is exactly Orvanta.exe, LICENSE, README.txt and, with --vst3,
    the Orvanta.vst3 bundle, all at the top level;
  - README.txt and LICENSE have Windows line ends, and the README says where
    the settings file lives, where a VST3 goes and how to unmute the input;
  - the Orvanta.exe unpacked from it passes the Wine smoke test.

Exits 0 passed, 1 failed.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

from harness import identity
from harness.checks import exit_status, expect, expect_made_after, log

TOP_LEVEL = ["LICENSE", "Orvanta.exe", "README.txt"]
VST3_BINARY = "Orvanta.vst3/Contents/x86_64-win/Orvanta.vst3"
README_MUST_SAY = [
    "%APPDATA%\\Orvanta\\Orvanta.settings",
    "C:\\Program Files\\Common Files\\VST3",
    "\"Mute audio input\"",
    "GPL-3.0-or-later",
]


def check(args):
    expect_made_after(args.zip, args.newer_than, "tools/package.sh zip")
    name = "%s-%s-windows-x64.zip" % (args.identity.product_name, args.identity.version)
    expect(os.path.basename(args.zip) == name, "the file is named %s (%s)" % (name, os.path.basename(args.zip)))

    with zipfile.ZipFile(args.zip) as archive:
        names = [info.filename for info in archive.infolist() if not info.filename.endswith("/")]
        files = {name: archive.read(name) for name in names}
    log("the zip holds: %s" % ", ".join(names))
    log("measured: the zip is %d bytes" % os.path.getsize(args.zip))

    outside_bundle = sorted(n for n in names if not n.startswith("Orvanta.vst3/"))
    expect(outside_bundle == TOP_LEVEL,
           "besides the plugin the zip holds exactly %s (%s)" % (TOP_LEVEL, outside_bundle))
    in_bundle = [n for n in names if n.startswith("Orvanta.vst3/")]
    if args.vst3:
        expect(VST3_BINARY in in_bundle, "the zip holds the VST3 bundle with %s (%s)" % (VST3_BINARY, in_bundle))
    else:
        expect(not in_bundle, "this build makes no VST3, and the zip holds none (%s)" % in_bundle)
    expect(files["Orvanta.exe"][:2] == b"MZ", "Orvanta.exe is a Windows executable")

    for name in ("README.txt", "LICENSE"):
        text = files[name]
        expect(text.count(b"\r\n") == text.count(b"\n") > 10, "%s has Windows line ends throughout" % name)
    readme = files["README.txt"].decode("utf-8")
    for wanted in README_MUST_SAY:
        expect(wanted in readme, "README.txt says %r" % wanted)

    unpacked = tempfile.mkdtemp(prefix="orvanta-zip-")
    try:
        with zipfile.ZipFile(args.zip) as archive:
            archive.extractall(unpacked)
        exe = os.path.join(unpacked, "Orvanta.exe")
        started = time.monotonic()
        result = subprocess.run([sys.executable, args.wine_smoke, "--exe", exe, "--geometry", args.geometry,
                                 "--output", args.output, "wine-smoke"])
        log("measured: the Wine smoke test of the unpacked exe took %.1f s" % (time.monotonic() - started))
        expect(result.returncode == 0, "the Orvanta.exe unpacked from the zip passes the Wine smoke test")
    finally:
        shutil.rmtree(unpacked, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--zip", required=True, help="the zip tools/package.sh zip made")
    parser.add_argument("--newer-than", required=True, help="the build's Orvanta.exe, which the zip must be newer than")
    parser.add_argument("--identity", required=True, type=identity.load, help="identity.json from the build")
    parser.add_argument("--wine-smoke", required=True)
    parser.add_argument("--geometry", required=True, help="display-geometry.json from the native build")
    parser.add_argument("--output", required=True, help="folder for the smoke test's logs and screenshots")
    parser.add_argument("--vst3", action="store_true", help="the build makes the VST3 plugin, so the zip must hold it")
    args = parser.parse_args()
    return exit_status(check, args)


if __name__ == "__main__":
    sys.exit(main())
