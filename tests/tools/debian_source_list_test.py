#!/usr/bin/env python3
"""tools/debian-source-list.py over apt set-ups written for each case."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "debian-source-list.py")

DEB822_ARCHIVE = """Types: deb
# a comment between fields
URIs: file:/srv/archive/debian
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: file:/srv/archive/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
"""

FOREIGN_REPOSITORIES = """Types: deb
URIs: file:/srv/vendor/apt
Suites: nodistro
Components: main
Signed-By: /usr/share/keyrings/vendor.gpg

Types: deb
URIs: file:/srv/archive/debian
Suites: trixie
Components: main
"""

DISABLED = """Types: deb
URIs: file:/srv/other/debian
Suites: bookworm
Components: main
Enabled: no
"""

ONE_LINE = """# the archive, one line each
deb [arch=amd64 signed-by=/k.gpg] file:/srv/archive/debian bookworm main non-free-firmware
deb-src file:/srv/archive/debian bookworm main non-free-firmware
deb file:/srv/vendor/apt cloud-sdk-bookworm main
"""


def run(files, codename="bookworm"):
    with tempfile.TemporaryDirectory() as etc:
        os.makedirs(os.path.join(etc, "sources.list.d"))
        for name, text in files.items():
            with open(os.path.join(etc, name), "w", encoding="utf-8") as f:
                f.write(text)
        return subprocess.run([sys.executable, SCRIPT, etc, codename], capture_output=True, text=True)


class DebianSourceList(unittest.TestCase):
    def test_deb822_archive_becomes_one_deb_src_line_per_suite(self):
        result = run({"sources.list.d/debian.sources": DEB822_ARCHIVE})
        self.assertEqual(result.returncode, 0, result.stderr)
        signed = "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] "
        self.assertEqual(result.stdout.splitlines(), [
            signed + "file:/srv/archive/debian bookworm main contrib",
            signed + "file:/srv/archive/debian bookworm-updates main contrib",
            signed + "file:/srv/archive/debian-security bookworm-security main",
        ])

    def test_one_line_entries_keep_their_options_and_come_once(self):
        result = run({"sources.list": ONE_LINE})
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.splitlines(), [
            "deb-src [arch=amd64 signed-by=/k.gpg] file:/srv/archive/debian bookworm main non-free-firmware",
            "deb-src file:/srv/archive/debian bookworm main non-free-firmware",
        ])

    def test_other_releases_vendors_and_disabled_entries_are_left_out(self):
        result = run({"sources.list.d/debian.sources": DEB822_ARCHIVE,
                      "sources.list.d/vendor.sources": FOREIGN_REPOSITORIES,
                      "sources.list.d/other.sources": DISABLED,
                      "sources.list.d/old.list.disabled": ONE_LINE})
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(len(result.stdout.splitlines()), 3, result.stdout)
        self.assertNotIn("/srv/vendor", result.stdout)
        self.assertNotIn("/srv/other", result.stdout)
        self.assertNotIn("trixie", result.stdout)

    def test_no_archive_for_the_release_is_an_error(self):
        result = run({"sources.list.d/vendor.sources": FOREIGN_REPOSITORIES})
        self.assertNotEqual(result.returncode, 0)
        self.assertEqual(result.stdout, "")
        self.assertIn("no archive for bookworm", result.stderr)


if __name__ == "__main__":
    unittest.main()
