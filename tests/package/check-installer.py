#!/usr/bin/env python3
"""Checks the Windows installer under Wine, each case in a fresh prefix.

    tests/package/check-installer.py --list
    tests/package/check-installer.py --installer SETUP.exe --zip ZIP --newer-than Orvanta.exe --identity JSON
                                     --geometry JSON [--host-tests OrvantaPluginHostTests.exe] --output DIR CASE

installer: the life of an installation, as a Windows user's machine sees it.
  - The installer is there, made after the build's Orvanta.exe, and named
    Orvanta-<version>-windows-x64-setup.exe.
  - `/S` installs silently, and puts exactly these in place: Orvanta.exe,
    LICENSE, README.txt (each the zip's file, byte for byte) and
    Uninstall.exe in C:\\Program Files\\Orvanta; the zip's Orvanta.vst3
    bundle, whole and nothing more, in C:\\Program Files\\Common
    Files\\VST3; the shortcut in the Start menu of all users; and the
    Uninstall key in the 64-bit view of the registry with exactly the values
    Windows' list of programs reads, and no key in the 32-bit view.
  - The installed Orvanta.exe starts and draws the tuner.
  - With --host-tests, the cross-built plugin host test program, pointed at
    the bundle in Common Files, passes its identity, pass-through and state
    suites there.
  - An install over an older one replaces its files: the first install's
    Orvanta.exe is damaged, a stray file is put into its bundle and its
    entry is given an older version; a second silent install leaves exactly
    what the first did.
  - The uninstall, run as Windows runs the QuietUninstallString and waited
    for to its end: NSIS's uninstaller copies itself away and returns at
    once unless told the install folder with `_?=`, so a copy of it is run
    from a folder of its own with `_?=` and the folder of the original.
    Afterwards no file is left under Program Files\\Orvanta or in Common
    Files\\VST3\\Orvanta.vst3, the shortcut and the Uninstall key are gone,
    and the user's %APPDATA%\\Orvanta\\Orvanta.settings is still there,
    unchanged.

installer-pages: an interactive run, as a user clicks through it. Screenshots
of the licence page and the components page are read with OCR (tesseract):
the licence page shows the GPL's title and says GPL-3.0-or-later, the
components page offers the application and the VST3 plugin, and its two
check boxes are ticked. Going on with Return installs, with the choices left
as they came, both components, which shows that both are on by default.

Exit status: 0 passed, 1 failed. Every process it starts is ended by its
PID; the prefix's wineserver is told to finish with `wineserver -k`.
"""

import os
import re
import shutil
import time
import zipfile

import numpy

from harness import geometry, identity, ocr, processes, wine, wine_host_tests
from harness.app import WINDOW_TITLE, App
from harness.checks import Failure, expect, expect_made_after, log, wait_settled, wait_until
from harness.settings import read_settings, state_for_reference, write_settings
from harness.wine_drawing import drawing_failures

# Where the installer puts things, as Windows names them.
INSTALL_DIR = "C:\\Program Files\\Orvanta"
VST3_DIR = "C:\\Program Files\\Common Files\\VST3"
BUNDLE = "Orvanta.vst3"
SHORTCUT = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Orvanta.lnk"
UNINSTALL_KEY = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orvanta"
UNINSTALLER = "Uninstall.exe"
# The temporary folder the uninstaller's copy runs from.
UNINSTALLER_COPY_DIR = "C:\\windows\\temp\\orvanta-uninstall"
# The files of the zip's top level that the installer puts into INSTALL_DIR.
PROGRAM_FILES = ("LICENSE", "Orvanta.exe", "README.txt")

# The suites of the host test program that show a host can use the installed bundle.
HOST_SUITES = ("PluginHostIdentity", "PluginHostPassThrough", "PluginHostState")
HOST_TIMEOUT = 180
# An install or an uninstall takes seconds; the limits leave room for a loaded machine.
SETUP_TIMEOUT = 120
# How long a page is given to show its text, and the sizes its screenshot is
# read at by OCR, one after the other: Wine's dialog font is small for OCR,
# twice the size reads well, and a misread word is read anew at another.
PAGE_TIMEOUT = 30
OCR_SCALES = (2.0, 2.5, 3.0)
# The components page's check boxes, NSIS's own images: a square of 13
# pixels framed in teal, and a green tick of some fifteen pixels in a ticked
# one; how near a pixel must come to those colours, and how many tick
# pixels make a box ticked.
CHECK_BOX_FRAME = (0x00, 0x80, 0x80)
CHECK_BOX_TICK = (0x21, 0xA5, 0x21)
CHECK_BOX_SIZE = 13
CHECK_BOX_TOLERANCE = 24
TICKED_PIXELS = 10


def unix_path(prefix, windows_path):
    """Where a path on the prefix's drive C: is on this machine."""
    drive, _, rest = windows_path.partition(":\\")
    if drive.upper() != "C":
        raise Failure("%s is not on drive C:" % windows_path)
    return os.path.join(prefix.path, "drive_c", *rest.split("\\"))


def files_under(folder):
    """The files under a folder, as paths relative to it with '/' between the parts."""
    found = []
    for top, _, names in os.walk(folder):
        for name in names:
            found.append(os.path.relpath(os.path.join(top, name), folder).replace(os.sep, "/"))
    return sorted(found)


def shipped_files(zip_path):
    """The zip's files by their names: what the installer must install."""
    with zipfile.ZipFile(zip_path) as archive:
        return {info.filename: archive.read(info.filename) for info in archive.infolist()
                if not info.filename.endswith("/")}


def run_windows_program(prefix, argv, what, timeout=SETUP_TIMEOUT):
    """Runs a Windows program in the prefix to its end; fails unless its exit status is 0."""
    started = time.monotonic()
    program = prefix.start(argv, log_what=what)
    status = processes.wait_for_exit(program, what, timeout)
    log("measured: %s took %.1f s" % (what, time.monotonic() - started))
    if status != 0:
        prefix.session.show_logs(("-%s.log" % what,))
        raise Failure("%s exited with status %d" % (what, status))


# The registry ---------------------------------------------------------------
def registry_values(session, key, view):
    """The values of a key in one view of the registry ("64" or "32"), as
    {name: (type, data)}; None where there is no such key."""
    output = processes.run(["wine", "reg", "query", key, "/reg:%s" % view], env=session.env(), timeout=60,
                           check=False, merge_output=True, own_group=True)
    if "unable to find" in output.lower() or not output.strip():
        return None
    values = {}
    for line in output.splitlines():
        match = re.match(r"^\s{4}(\S.*?)\s{4}(REG_\w+)\s{4}(.*?)\s*$", line)
        if match:
            values[match.group(1)] = (match.group(2), match.group(3))
    if not values and key.lower() not in output.lower():
        raise Failure("reg query %s printed what it should not:\n%s" % (key, output[-2000:]))
    return values


def expected_uninstall_values(args):
    uninstaller = "%s\\%s" % (INSTALL_DIR, UNINSTALLER)
    return {
        "DisplayName": ("REG_SZ", args.identity.product_name),
        "DisplayVersion": ("REG_SZ", args.identity.version),
        "Publisher": ("REG_SZ", args.identity.vendor),
        "URLInfoAbout": ("REG_SZ", args.identity.url),
        "DisplayIcon": ("REG_SZ", "%s\\Orvanta.exe" % INSTALL_DIR),
        "UninstallString": ("REG_SZ", "\"%s\"" % uninstaller),
        "QuietUninstallString": ("REG_SZ", "\"%s\" /S" % uninstaller),
        "NoModify": ("REG_DWORD", "0x1"),
        "NoRepair": ("REG_DWORD", "0x1"),
    }


def check_uninstall_entry(session, args, installed_bytes):
    values = registry_values(session, UNINSTALL_KEY, "64")
    expect(values is not None, "%s is in the 64-bit view of the registry" % UNINSTALL_KEY)
    log("the Uninstall key holds: %s" % values)
    expected = expected_uninstall_values(args)
    expect(sorted(values) == sorted(list(expected) + ["EstimatedSize"]),
           "the Uninstall key holds exactly %s and EstimatedSize (%s)" % (sorted(expected), sorted(values)))
    for name, value in expected.items():
        expect(values[name] == value, "%s is %s (%s)" % (name, value, values[name]))

    # What the installed files take, in KiB, each file counted as NSIS's
    # GetSize counts it (rounded down), within one KiB a file.
    kind, data = values["EstimatedSize"]
    expect(kind == "REG_DWORD", "EstimatedSize is a REG_DWORD (%s)" % kind)
    estimated = int(data, 16)
    total = sum(installed_bytes) // 1024
    expect(abs(estimated - total) <= len(installed_bytes) + 1,
           "EstimatedSize %d KiB is what the installed files take, %d KiB" % (estimated, total))
    expect(registry_values(session, UNINSTALL_KEY, "32") is None,
           "there is no %s in the 32-bit view of the registry" % UNINSTALL_KEY)
    log("ok: the Uninstall entry has its ten values in the 64-bit view; EstimatedSize %d KiB" % estimated)


# The files ------------------------------------------------------------------
def check_installed_files(prefix, shipped, with_vst3):
    """Fails unless exactly the installer's files are in place, each the
    zip's copy; returns the sizes of the files it installed."""
    install_dir = unix_path(prefix, INSTALL_DIR)
    present = files_under(install_dir) if os.path.isdir(install_dir) else []
    wanted = sorted(PROGRAM_FILES + (UNINSTALLER,))
    expect(present == wanted, "%s holds exactly %s (%s)" % (INSTALL_DIR, wanted, present))
    for name in PROGRAM_FILES:
        with open(os.path.join(install_dir, name), "rb") as f:
            expect(f.read() == shipped[name], "%s\\%s is the zip's %s" % (INSTALL_DIR, name, name))
    with open(os.path.join(install_dir, UNINSTALLER), "rb") as f:
        expect(f.read(2) == b"MZ", "%s is a Windows program" % UNINSTALLER)
    sizes = [os.path.getsize(os.path.join(install_dir, name)) for name in present]

    vst3_dir = unix_path(prefix, VST3_DIR)
    in_bundle = sorted(name[len(BUNDLE) + 1:] for name in shipped if name.startswith(BUNDLE + "/"))
    if with_vst3:
        expect(in_bundle, "the zip holds the %s bundle" % BUNDLE)
        listed = sorted(os.listdir(vst3_dir)) if os.path.isdir(vst3_dir) else None
        expect(listed == [BUNDLE], "%s holds %s alone (%s)" % (VST3_DIR, BUNDLE, listed))
        bundle_dir = os.path.join(vst3_dir, BUNDLE)
        present = files_under(bundle_dir)
        expect(present == in_bundle,
               "the installed bundle holds exactly the zip's files %s (%s)" % (in_bundle, present))
        for name in present:
            with open(os.path.join(bundle_dir, name), "rb") as f:
                expect(f.read() == shipped[BUNDLE + "/" + name], "the installed %s/%s is the zip's" % (BUNDLE, name))
            sizes.append(os.path.getsize(os.path.join(bundle_dir, name)))
    else:
        expect(not os.path.exists(os.path.join(vst3_dir, BUNDLE)), "this build makes no VST3, and none is installed")

    shortcut = unix_path(prefix, SHORTCUT)
    expect(os.path.isfile(shortcut), "the Start menu of all users has %s" % SHORTCUT)
    with open(shortcut, "rb") as f:
        link = f.read()
    target = "%s\\Orvanta.exe" % INSTALL_DIR
    expect(target.encode("utf-16-le") in link or target.encode("ascii") in link,
           "the shortcut leads to %s" % target)
    user_shortcut = os.path.join(prefix.app_data(), "Microsoft", "Windows", "Start Menu", "Programs", "Orvanta.lnk")
    expect(not os.path.exists(user_shortcut), "no shortcut in the user's own Start menu")
    log("ok: exactly the installer's files are in place, each the zip's")
    return sizes


def damage_installation(prefix, session):
    """Makes the installation look like an older, different one: a changed
    Orvanta.exe, a file in the bundle that this version does not have, and
    an older version in the Uninstall entry."""
    with open(os.path.join(unix_path(prefix, INSTALL_DIR), "Orvanta.exe"), "r+b") as f:
        f.seek(4096)
        f.write(b"an older Orvanta.exe")
    stray = os.path.join(unix_path(prefix, VST3_DIR), BUNDLE, "Contents", "Resources", "older-version.txt")
    os.makedirs(os.path.dirname(stray), exist_ok=True)
    with open(stray, "w") as f:
        f.write("a file of an older version\n")
    processes.run(["wine", "reg", "add", UNINSTALL_KEY, "/v", "DisplayVersion", "/d", "0.9.0", "/f", "/reg:64"],
                  env=session.env(), timeout=60, merge_output=True, own_group=True)


# The app and the plugin -----------------------------------------------------
def check_app_draws(prefix, session, display):
    """Starts the installed Orvanta.exe from its folder and waits for the tuner's idle drawing."""
    install_dir = unix_path(prefix, INSTALL_DIR)
    app = App(session, None, display)
    app.process = prefix.start([os.path.join(install_dir, "Orvanta.exe")], log_what="app", cwd=install_dir)
    app.window = session.display.wait_for_window(WINDOW_TITLE, 90, app.process)
    wait_settled("the window's size", app.geometry, 20, 0.25)
    failures = [None]

    def drawn():
        x, y = app.editor_origin()
        shot = session.screenshot("installed-app", keep=False).crop(x, y, display.editor_width, display.editor_height)
        failures[0] = drawing_failures(display, shot)
        return not failures[0]

    try:
        wait_until("the installed app's drawing", drawn, 30, 0.25)
    except Failure:
        raise Failure("the installed Orvanta.exe does not draw the tuner: %s" % "; ".join(failures[0]))
    session.screenshot("installed-app")
    processes.stop(app.process, 10)
    log("ok: the installed Orvanta.exe starts and draws the tuner")


def check_host_loads_installed_bundle(prefix, session, host_tests):
    session.extra_env["ORVANTA_VST3_BUNDLE"] = "%s\\%s" % (VST3_DIR, BUNDLE)
    try:
        wine_host_tests.run(prefix, session, host_tests, HOST_SUITES, "VST3", HOST_TIMEOUT)
    finally:
        del session.extra_env["ORVANTA_VST3_BUNDLE"]


# The uninstall --------------------------------------------------------------
def split_command_line(command):
    """A Windows command line's program (quoted or not) and its arguments."""
    match = re.match(r'^\s*(?:"([^"]+)"|(\S+))\s*(.*)$', command)
    expect(match is not None, "%r is a command line" % command)
    return match.group(1) or match.group(2), match.group(3).split()


def uninstall_quietly(prefix, session):
    """Runs the QuietUninstallString as Windows does and waits for its end,
    through a copy of the uninstaller told the install folder with `_?=`.

    NSIS reads `_?=` only as the last thing on the command line, unquoted
    even where the folder has spaces; Wine would quote an argument with
    spaces, so the command line is written into a batch file as it is, and
    cmd, running a batch file, waits for each program to end."""
    values = registry_values(session, UNINSTALL_KEY, "64")
    expect(values is not None and "QuietUninstallString" in values, "the Uninstall key has a QuietUninstallString")
    program, arguments = split_command_line(values["QuietUninstallString"][1])
    log("QuietUninstallString: %s %s" % (program, " ".join(arguments)))
    folder, _, name = program.rpartition("\\")
    copy = "%s\\%s" % (UNINSTALLER_COPY_DIR, name)
    batch = "%s\\uninstall.bat" % UNINSTALLER_COPY_DIR
    os.makedirs(unix_path(prefix, UNINSTALLER_COPY_DIR))
    shutil.copyfile(unix_path(prefix, program), unix_path(prefix, copy))
    command = "\"%s\" %s _?=%s" % (copy, " ".join(arguments), folder)
    with open(unix_path(prefix, batch), "w", newline="\r\n") as f:
        f.write("@echo off\n%s\nexit /b %%errorlevel%%\n" % command)
    log("runs: %s" % command)
    run_windows_program(prefix, ["cmd", "/c", batch], "uninstall")
    shutil.rmtree(unix_path(prefix, UNINSTALLER_COPY_DIR))


def check_uninstalled(prefix, session, settings_file, settings_before):
    left = []
    for folder in (INSTALL_DIR, "%s\\%s" % (VST3_DIR, BUNDLE)):
        path = unix_path(prefix, folder)
        if os.path.exists(path):
            left.append("%s: %s" % (folder, files_under(path) or "an empty folder"))
    expect(not left, "the uninstall leaves nothing of the installation (%s)" % "; ".join(left))
    expect(not os.path.exists(unix_path(prefix, SHORTCUT)), "the uninstall takes the shortcut away")
    expect(registry_values(session, UNINSTALL_KEY, "64") is None, "the uninstall takes the Uninstall key away")
    expect(os.path.isfile(settings_file), "the user's settings file is still there: %s" % settings_file)
    expect(read_settings(settings_file) == settings_before, "the user's settings are unchanged")
    log("ok: the uninstall leaves no file, shortcut or key of the installation, and the user's settings")


# The cases ------------------------------------------------------------------
def case_installer(args, session):
    """Silent install, the installed app and plugin, an install over it, and the uninstall."""
    expect_made_after(args.installer, args.newer_than, "tools/package.sh installer")
    name = "%s-%s-windows-x64-setup.exe" % (args.identity.product_name, args.identity.version)
    expect(os.path.basename(args.installer) == name,
           "the installer is named %s (%s)" % (name, os.path.basename(args.installer)))
    log("measured: the installer is %d bytes" % os.path.getsize(args.installer))
    shipped = shipped_files(args.zip)
    with_vst3 = any(name.startswith(BUNDLE + "/") for name in shipped)

    prefix = wine.make_prefix(session)
    settings_file = os.path.join(prefix.app_data(), "Orvanta", "Orvanta.settings")
    write_settings(settings_file, {"filterState": state_for_reference(432.0)})
    settings_before = read_settings(settings_file)

    installer = os.path.abspath(args.installer)
    run_windows_program(prefix, [installer, "/S"], "install")
    sizes = check_installed_files(prefix, shipped, with_vst3)
    check_uninstall_entry(session, args, sizes)

    check_app_draws(prefix, session, args.geometry)
    if args.host_tests:
        check_host_loads_installed_bundle(prefix, session, args.host_tests)

    damage_installation(prefix, session)
    run_windows_program(prefix, [installer, "/S"], "install-again")
    sizes = check_installed_files(prefix, shipped, with_vst3)
    check_uninstall_entry(session, args, sizes)
    log("ok: an install over an older one leaves exactly this version's files and entry")

    uninstall_quietly(prefix, session)
    check_uninstalled(prefix, session, settings_file, settings_before)


def wait_for_page(session, window, label, phrases):
    """Waits until OCR finds every phrase on the window; keeps that screenshot and returns it."""
    page = label.replace("-", " ")
    seen = [None, ""]
    looks = [0]

    def shown():
        # OCR misreads a word now and then; a look at another size reads it anew.
        scale = OCR_SCALES[looks[0] % len(OCR_SCALES)]
        looks[0] += 1
        x, y, width, height = session.display.geometry(window)
        seen[0] = session.screenshot(label, keep=False).crop(x, y, width, height)
        seen[1] = ocr.read_page(seen[0], scale)
        return all(ocr.shows(seen[1], phrase) for phrase in phrases)

    try:
        wait_until("the %s to show %s" % (page, phrases), shown, PAGE_TIMEOUT, 0.5)
    except Failure:
        if seen[0] is not None:
            session.keep(seen[0], label)
        raise Failure("the %s does not show %s; OCR read: %s" % (page, phrases, seen[1]))
    session.keep(seen[0], label)
    scale = OCR_SCALES[(looks[0] - 1) % len(OCR_SCALES)]
    log("ok: the %s shows %s (read at %g times its size)" % (page, phrases, scale))
    return seen[0]


def check_boxes(shot):
    """The components page's check boxes, top to bottom, as (x, y, ticked)."""
    pixels = shot.pixels.astype(int)
    frame = numpy.abs(pixels - numpy.array(CHECK_BOX_FRAME)).sum(axis=2) <= CHECK_BOX_TOLERANCE
    tick = numpy.abs(pixels - numpy.array(CHECK_BOX_TICK)).sum(axis=2) <= CHECK_BOX_TOLERANCE
    edge = CHECK_BOX_SIZE - 1
    boxes = []
    for y in range(shot.height - edge):
        for x in range(shot.width - edge):
            # A box's top and bottom edges, and its left and right ones.
            if (frame[y, x:x + CHECK_BOX_SIZE].all() and frame[y + edge, x:x + CHECK_BOX_SIZE].all()
                    and frame[y:y + CHECK_BOX_SIZE, x].all() and frame[y:y + CHECK_BOX_SIZE, x + edge].all()):
                inside = tick[y + 1:y + edge, x + 1:x + edge].sum()
                boxes.append((x, y, inside >= TICKED_PIXELS))
    return boxes


def case_installer_pages(args, session):
    """The licence and components pages of an interactive run, and an install with the choices as they came."""
    prefix = wine.make_prefix(session)
    setup = prefix.start([os.path.abspath(args.installer)], log_what="setup")
    title = "^%s %s Setup( |$)" % (args.identity.product_name, re.escape(args.identity.version))
    window = session.display.wait_for_window(title, 90, setup)
    wait_settled("the installer's window", lambda: session.display.geometry(window), 20, 0.25)

    wait_for_page(session, window, "licence-page",
                  ["License Agreement", "GNU GENERAL PUBLIC LICENSE", "GPL-3.0-or-later"])
    session.display.key("Return", window=window)
    components = wait_for_page(session, window, "components-page",
                               ["Choose Components", "Orvanta application", "VST3 plugin", "Install"])
    boxes = check_boxes(components)
    log("the components page's check boxes (x, y, ticked): %s" % boxes)
    expect(len(boxes) == 2 and all(ticked for _, _, ticked in boxes),
           "the components page shows two check boxes, both ticked")
    session.display.key("Return", window=window)
    wait_for_page(session, window, "last-page", ["Completed"])
    session.display.key("Return", window=window)
    status = processes.wait_for_exit(setup, "the installer after its last page", SETUP_TIMEOUT)
    expect(status == 0, "the installer exits with status 0 (%d)" % status)

    install_dir = unix_path(prefix, INSTALL_DIR)
    bundle = unix_path(prefix, "%s\\%s" % (VST3_DIR, BUNDLE))
    expect(os.path.isfile(os.path.join(install_dir, "Orvanta.exe")), "the application was installed")
    expect(os.path.isdir(bundle) and files_under(bundle), "the VST3 plugin was installed")
    log("ok: both components are on by default")


CASES = {
    "installer": case_installer,
    "installer-pages": case_installer_pages,
}


def add_arguments(parser):
    parser.add_argument("--installer", help="the installer tools/package.sh installer made")
    parser.add_argument("--zip", help="the zip of the same build, whose files the installer must install")
    parser.add_argument("--newer-than", help="the build's Orvanta.exe, which the installer must be newer than")
    parser.add_argument("--identity", type=identity.load, help="identity.json from the build")
    parser.add_argument("--geometry", type=geometry.load, help="display-geometry.json from the native build")
    parser.add_argument("--host-tests", help="OrvantaPluginHostTests.exe of the Windows build, where it is built")


if __name__ == "__main__":
    wine.run_cases(CASES, __doc__, add_arguments, required=("installer", "zip", "newer-than", "identity", "geometry"),
                   tools=ocr.PROGRAMS, failure_logs=("-app.log", "-install.log", "-uninstall.log", "-setup.log"))
