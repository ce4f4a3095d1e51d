#!/usr/bin/env python3
"""Prints this machine's own Debian archive entries as deb-src lines.

tools/build-mingw-image-libs.sh fetches Debian source packages through a
private apt set-up, from whatever mirror the machine's apt is configured to
use. This reads the machine's sources.list and sources.list.d (one-line .list
files and deb822 .sources files), keeps the entries for the machine's own
release (its codename and the suites named after it, such as -updates and
-security), and prints each as a one-line deb-src entry with its options.
Other repositories, which may offer no sources, are left out.

  tools/debian-source-list.py [APT_ETC_DIR [CODENAME]]
      (default: /etc/apt and the codename in /etc/os-release)
"""

import glob
import os
import sys


def release_codename(os_release="/etc/os-release"):
    with open(os_release, encoding="utf-8") as f:
        for line in f:
            key, _, value = line.strip().partition("=")
            if key == "VERSION_CODENAME":
                return value.strip('"')
    sys.exit("debian-source-list: no VERSION_CODENAME in %s" % os_release)


def one_line_entries(path):
    """(options, uri, suite, components) of each deb or deb-src line."""
    with open(path, encoding="utf-8") as f:
        for line in f:
            words = line.split("#", 1)[0].split()
            if len(words) < 3 or words[0] not in ("deb", "deb-src"):
                continue
            options = ""
            rest = words[1:]
            if rest[0].startswith("["):
                closing = next(i for i, w in enumerate(rest) if w.endswith("]"))
                options = " ".join(rest[:closing + 1])[1:-1].strip()
                rest = rest[closing + 1:]
            if len(rest) >= 2:
                yield options, rest[0], rest[1], rest[2:]


def deb822_entries(path):
    """The same, from the paragraphs of a .sources file."""
    with open(path, encoding="utf-8") as f:
        paragraphs = f.read().split("\n\n")
    for paragraph in paragraphs:
        fields = {}
        for line in paragraph.splitlines():
            if line.startswith("#") or ":" not in line or line[0].isspace():
                continue
            key, _, value = line.partition(":")
            fields[key.strip().lower()] = value.split()
        if fields.get("enabled", ["yes"])[0].lower() == "no":
            continue
        if not {"deb", "deb-src"} & set(fields.get("types", [])):
            continue
        options = ""
        if "signed-by" in fields:
            options = "signed-by=" + fields["signed-by"][0]
        for uri in fields.get("uris", []):
            for suite in fields.get("suites", []):
                yield options, uri, suite, fields.get("components", [])


def main():
    etc = sys.argv[1] if len(sys.argv) > 1 else "/etc/apt"
    codename = sys.argv[2] if len(sys.argv) > 2 else release_codename()
    files = [os.path.join(etc, "sources.list")] + sorted(glob.glob(os.path.join(etc, "sources.list.d", "*")))
    seen = set()
    for path in files:
        if path.endswith(".list") and os.path.isfile(path):
            entries = one_line_entries(path)
        elif path.endswith(".sources") and os.path.isfile(path):
            entries = deb822_entries(path)
        else:
            continue
        for options, uri, suite, components in entries:
            if suite != codename and not suite.startswith(codename + "-"):
                continue
            line = "deb-src %s%s %s %s" % ("[%s] " % options if options else "", uri, suite, " ".join(components))
            if line not in seen:
                seen.add(line)
                print(line.strip())
    if not seen:
        sys.exit("debian-source-list: apt in %s lists no archive for %s" % (etc, codename))


if __name__ == "__main__":
    main()
