#!/usr/bin/env python3
"""Inspects the cross-built Windows VST3 bundle without loading it.

    tests/windows/check-vst3-pe.py path/to/Orvanta.vst3

Checks, with mingw's objdump, that the bundle holds its module where VST3
hosts look (Contents/x86_64-win/Orvanta.vst3), that the module is a 64-bit
DLL exporting GetPluginFactory, and that it imports only Windows' own DLLs
(harness.pe's list, which the executable's check uses too). Logs every
check and exits with status 1 if one failed.
"""

import os
import re
import subprocess
import sys

from harness.checks import CheckList
from harness.pe import OBJDUMP, SYSTEM_DLLS


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2

    checks = CheckList()
    check = checks.check

    bundle = sys.argv[1]
    module = os.path.join(bundle, "Contents", "x86_64-win", "Orvanta.vst3")

    if not check(os.path.isfile(module), "the module is at " + module):
        return checks.status()

    dump = subprocess.run([OBJDUMP, "-p", module], check=True, capture_output=True).stdout.decode("utf-8", "replace")

    check("file format pei-x86-64" in dump, "a PE32+ x86-64 image")
    check(re.search(r"^Magic\s+020b\b", dump, re.M), "optional header is PE32+ (magic 020b)")
    characteristics = re.search(r"^Characteristics\s+0x([0-9a-f]+)", dump, re.M)
    check(characteristics and int(characteristics.group(1), 16) & 0x2000, "the image is a DLL")

    exports = dump.split("[Ordinal/Name Pointer] Table", 1)
    exported = re.findall(r"^\s*\[\s*\d+\]\s+(\S+)", exports[1], re.M) if len(exports) == 2 else []
    check("GetPluginFactory" in exported, "exports GetPluginFactory: %s" % exported)

    dlls = re.findall(r"DLL Name:\s*(\S+)", dump)
    check(dlls, "imports some DLLs")
    for dll in dlls:
        check(dll.lower() in SYSTEM_DLLS, "imports %s, which Windows ships" % dll)

    return checks.status()


if __name__ == "__main__":
    sys.exit(main())
