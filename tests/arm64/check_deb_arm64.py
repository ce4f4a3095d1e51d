#!/usr/bin/env python3
"""The arm64 Debian package, checked against the amd64 one.

    check_deb_arm64.py --deb ARM64_DEB --native-deb AMD64_DEB --newer-than FILE
                       --identity JSON --qemu PATH --sysroot DIR --output DIR

- it is orvanta <version>-1 for arm64, made from this build;
- it holds the same files with the same modes as the amd64 package (the
  VST3 bundle's binary in its aarch64-linux folder in place of x86_64-linux),
  all owned by root;
- its Depends, from dpkg-shlibdeps against the sysroot, names the same
  packages as the amd64 package's, libc6 with a version;
- lintian reports no error;
- the packaged orvanta and orvanta-analyze answer --version under qemu.

Exit status: 0 passed, 1 failed.
"""

import argparse
import os
import re
import sys
import tempfile

from harness import identity, processes
from harness.checks import exit_status, expect, expect_made_after, log

VST3_BINARY_FOLDER = {"amd64": "/Contents/x86_64-linux/", "arm64": "/Contents/aarch64-linux/"}


def run(*args, timeout=300, check=True):
    return processes.run(list(args), timeout=timeout, check=check)


def contents(deb, architecture):
    """path: (mode, owner) of every entry, the VST3 binary's folder named as on arm64."""
    entries = {}
    for line in run("dpkg-deb", "--contents", deb).splitlines():
        fields = line.split(None, 5)
        path = fields[5].split(" -> ")[0].lstrip(".")
        path = path.replace(VST3_BINARY_FOLDER[architecture], VST3_BINARY_FOLDER["arm64"]).rstrip("/")
        entries[path] = (fields[0], fields[1])
    return entries


def control_fields(deb):
    fields = {}
    for line in run("dpkg-deb", "--field", deb).splitlines():
        if line and not line[0].isspace() and ":" in line:
            key, _, value = line.partition(":")
            fields[key] = value.strip()
    return fields


def depended_packages(fields):
    """The package names of Depends, alternatives kept together."""
    names = []
    for item in fields.get("Depends", "").split(","):
        names.append(" | ".join(re.sub(r"\s*\(.*?\)", "", part).strip() for part in item.split("|")))
    return sorted(names)


def check(args):
    built = args.identity
    expect_made_after(args.deb, args.newer_than, "tools/package.sh deb-arm64")
    name = "orvanta_%s-1_arm64.deb" % built.version
    expect(os.path.basename(args.deb) == name, "the file is named %s (%s)" % (name, os.path.basename(args.deb)))

    expect(os.path.isfile(args.native_deb), "the amd64 package %s is there to compare with (tools/package.sh deb)"
           % args.native_deb)
    ours, theirs = contents(args.deb, "arm64"), contents(args.native_deb, "amd64")
    expect(sorted(ours) == sorted(theirs), "the arm64 package holds the amd64 package's files (missing %s, extra %s)"
           % (sorted(set(theirs) - set(ours)), sorted(set(ours) - set(theirs))))
    modes = [p for p in ours if p in theirs and ours[p][0] != theirs[p][0]]
    expect(not modes, "every file has the amd64 package's mode (%s)" % modes)
    not_root = [p for p, (_, owner) in ours.items() if owner != "root/root"]
    expect(not not_root, "every path belongs to root/root (%s)" % not_root)
    expect(any("/Contents/aarch64-linux/" in p and p.endswith(".so") for p in ours),
           "the VST3 bundle holds its binary in Contents/aarch64-linux")

    fields, native_fields = control_fields(args.deb), control_fields(args.native_deb)
    version = "%s-1" % built.version
    expect((fields.get("Package"), fields.get("Version"), fields.get("Architecture")) == ("orvanta", version, "arm64"),
           "the package is orvanta %s for arm64 (%s %s for %s)"
           % (version, fields.get("Package"), fields.get("Version"), fields.get("Architecture")))
    log("Depends: %s" % fields.get("Depends"))
    log("amd64 Depends: %s" % native_fields.get("Depends"))
    expect(re.search(r"(^|, )libc6 \(>= [0-9.]+\)", fields.get("Depends", "")),
           "Depends carries versioned libc6 from dpkg-shlibdeps")
    expect(depended_packages(fields) == depended_packages(native_fields),
           "Depends names the amd64 package's dependencies (%s against %s)"
           % (depended_packages(fields), depended_packages(native_fields)))

    output = run("lintian", "--tag-display-limit", "0", "--display-level", ">=error", args.deb, check=False)
    log("lintian says:\n%s" % (output.strip() or "(nothing)"))
    errors = [line for line in output.splitlines() if line.startswith("E: orvanta")]
    expect(not errors, "lintian reports no error (%s)" % errors)

    with tempfile.TemporaryDirectory(dir=args.output) as unpacked:
        run("dpkg-deb", "-x", args.deb, unpacked)
        for program in ("orvanta", "orvanta-analyze"):
            answer = run(args.qemu, "-L", args.sysroot, os.path.join(unpacked, "usr", "bin", program), "--version",
                         timeout=120)
            expect(answer.startswith("%s %s" % ("Orvanta" if program == "orvanta" else program, built.version)),
                   "the packaged %s answers --version under qemu (%r)" % (program, answer.strip()))
    log("measured: the package is %d bytes, %d entries" % (os.path.getsize(args.deb), len(ours)))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--deb", required=True)
    parser.add_argument("--native-deb", required=True)
    parser.add_argument("--newer-than", required=True)
    parser.add_argument("--identity", required=True, type=identity.load)
    parser.add_argument("--qemu", required=True)
    parser.add_argument("--sysroot", required=True)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()
    os.makedirs(args.output, exist_ok=True)
    return exit_status(check, args)


if __name__ == "__main__":
    sys.exit(main())
