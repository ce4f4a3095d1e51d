#!/usr/bin/env python3
"""Inspects a built Orvanta.exe without running it.

    tests/windows/check-pe.py --identity identity.json path/to/Orvanta.exe

Checks, with mingw's objdump and icoutils' wrestool, that the file is a
64-bit Windows GUI executable importing only Windows' own DLLs, and that its
resources hold the two identical icon groups (16, 32, 48 and 256 pixels at
32 bits, the largest stored as PNG), the version information (the product's
name and version as identity.json has them) and the manifest. Logs every
check and exits with status 1 if one failed.
"""

import argparse
import re
import struct
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

from harness import identity
from harness.pe import OBJDUMP, SYSTEM_DLLS
from harness.checks import CheckList

RT_ICON = 3
RT_GROUP_ICON = 14
RT_VERSION = 16
RT_MANIFEST = 24

ICON_GROUPS = ("IDI_ICON1", "IDI_ICON2")
ICON_SIZES = [16, 32, 48, 256]
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"

checks = CheckList()
check = checks.check


def run(*args):
    return subprocess.run(args, check=True, capture_output=True).stdout


def extract_resource(exe, resource_type, name=None):
    args = ["wrestool", "-x", "-R", "--type=%s" % resource_type]
    if name is not None:
        args.append("--name=%s" % name)
    return run(*args, exe)


# =============================================================================
def check_headers(exe):
    dump = run(OBJDUMP, "-p", exe).decode("utf-8", "replace")

    check("file format pei-x86-64" in dump, "a PE32+ x86-64 image")
    check(re.search(r"^Magic\s+020b\b", dump, re.M), "the optional header is PE32+ (magic 020b)")
    check(re.search(r"^Subsystem\s+00000002\s+\(Windows GUI\)", dump, re.M),
          "the subsystem is Windows GUI")

    dlls = re.findall(r"DLL Name:\s*(\S+)", dump)
    check(dlls, "the objdump output names imported DLLs")
    for dll in dlls:
        check(dll.lower() in SYSTEM_DLLS, "imports %s, which Windows ships" % dll)


# =============================================================================
def list_resources(exe):
    """Returns {(type, name)} as wrestool lists them, with names unquoted."""
    listing = run("wrestool", "-l", exe).decode("utf-8", "replace")
    entries = set()
    for match in re.finditer(r"--type=(\S+)\s+--name=(?:'([^']*)'|(\S+))", listing):
        entries.add((match.group(1), match.group(2) or match.group(3)))
    return entries


def parse_group_icon(data):
    """RT_GROUP_ICON: GRPICONDIR followed by 14-byte GRPICONDIRENTRY records."""
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    check(reserved == 0 and kind == 1, "the icon group header is an icon directory")
    entries = []
    for i in range(count):
        width, height, _, _, _, bits, size, image_id = struct.unpack_from("<BBBBHHIH", data, 6 + 14 * i)
        entries.append({"width": width or 256, "height": height or 256,
                        "bits": bits, "bytes": size, "id": image_id})
    return entries


def describe_image(data):
    """Size, bit depth and storage of one RT_ICON image (PNG or DIB)."""
    if data.startswith(PNG_SIGNATURE):
        width, height, depth, colour_type = struct.unpack_from(">IIBB", data, 16)
        channels = {6: 4, 2: 3, 4: 2, 0: 1}.get(colour_type, 0)
        return {"png": True, "width": width, "height": height, "bits": depth * channels}

    header_size, width, height, _, bits = struct.unpack_from("<IiiHH", data, 0)
    if header_size < 40:
        return {"png": False, "width": -1, "height": -1, "bits": 0}
    # A DIB inside an icon stores twice its height: the colour and the mask.
    return {"png": False, "width": width, "height": height // 2, "bits": bits}


def check_icons(exe, resources):
    group_images = {}
    for group in ICON_GROUPS:
        if not check((str(RT_GROUP_ICON), group) in resources
                     or ("group_icon", group) in resources, "an icon group " + group):
            continue

        entries = parse_group_icon(extract_resource(exe, RT_GROUP_ICON, group))
        sizes = sorted(entry["width"] for entry in entries)
        check(sizes == ICON_SIZES, "%s holds the sizes %s (%s)" % (group, ICON_SIZES, sizes))

        images = {}
        for entry in entries:
            data = extract_resource(exe, RT_ICON, entry["id"])
            image = describe_image(data)
            size = entry["width"]
            label = "%s %dpx" % (group, size)
            check(entry["bits"] == 32 and image["bits"] == 32, label + " has 32 bits per pixel")
            check(image["width"] == size and image["height"] == size,
                  "%s image is %dx%d (%dx%d)" % (label, size, size, image["width"], image["height"]))
            check(image["png"] == (size == 256),
                  label + (" is stored as PNG" if size == 256 else " is not stored as PNG"))
            check(len(data) == entry["bytes"], label + " has the size its group entry gives")
            images[size] = data
        group_images[group] = images

    if len(group_images) == len(ICON_GROUPS):
        first, second = (group_images[group] for group in ICON_GROUPS)
        check(first == second, "the two icon groups hold the same images")


# =============================================================================
def parse_version_block(data, offset=0):
    """One VS_VERSIONINFO-style block: (key, value bytes, type, children)."""
    length, value_length, value_type = struct.unpack_from("<HHH", data, offset)
    end = offset + length
    position = offset + 6
    key_end = position
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[position:key_end].decode("utf-16-le")
    position = (key_end + 2 + 3) & ~3

    value_bytes = value_length * 2 if value_type == 1 else value_length
    value = data[position:position + value_bytes]
    position = (position + value_bytes + 3) & ~3

    children = []
    while position < end:
        child = parse_version_block(data, position)
        children.append(child)
        position = (position + child["length"] + 3) & ~3
    return {"key": key, "value": value, "type": value_type, "children": children, "length": length}


def version_strings(block):
    strings = {}
    if block["type"] == 1 and not block["children"]:
        strings[block["key"]] = block["value"].decode("utf-16-le").rstrip("\0")
    for child in block["children"]:
        strings.update(version_strings(child))
    return strings


def check_version(exe, resources, built):
    if not check(any(kind in (str(RT_VERSION), "version") for kind, _ in resources), "a version resource"):
        return

    root = parse_version_block(extract_resource(exe, RT_VERSION))
    check(root["key"] == "VS_VERSION_INFO", "the version resource is VS_VERSION_INFO")

    fixed = root["value"]
    if check(len(fixed) >= 52, "the version resource has fixed file information"):
        signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<IIIIII", fixed, 0)
        check(signature == 0xFEEF04BD, "the fixed file information has its signature")
        # Windows' numeric versions are four 16-bit parts, two to a word.
        major, minor, patch = built.version_numbers
        numeric = ((major << 16) | minor, patch << 16)
        shown = "%s.0" % built.version
        check((file_ms, file_ls) == numeric, "the numeric file version is " + shown)
        check((product_ms, product_ls) == numeric, "the numeric product version is " + shown)

    strings = version_strings(root)
    expected = {"ProductName": built.product_name, "FileDescription": built.product_name,
                "FileVersion": built.version, "ProductVersion": built.version}
    for key, value in expected.items():
        check(strings.get(key) == value, "the version string %s is %r (%r)" % (key, value, strings.get(key)))


# =============================================================================
def check_manifest(exe, resources):
    if not check(any(kind in (str(RT_MANIFEST), "manifest") for kind, _ in resources),
                 "a manifest resource (type 24)"):
        return

    try:
        root = ElementTree.fromstring(extract_resource(exe, RT_MANIFEST, 1))
    except ElementTree.ParseError as error:
        check(False, "the manifest is well-formed XML (%s)" % error)
        return

    levels = [element.get("level") for element in root.iter() if element.tag.endswith("requestedExecutionLevel")]
    check(levels == ["asInvoker"], "the manifest asks for execution level asInvoker (%s)" % levels)

    controls = [element.get("version") for element in root.iter()
                if element.tag.endswith("assemblyIdentity")
                and element.get("name") == "Microsoft.Windows.Common-Controls"]
    check(controls and all(version.startswith("6.") for version in controls),
          "the manifest asks for common controls 6 (%s)" % controls)


# =============================================================================
def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--identity", required=True, type=identity.load, help="identity.json from the build")
    parser.add_argument("exe", help="the built Orvanta.exe")
    args = parser.parse_args()

    exe = args.exe
    check_headers(exe)
    resources = list_resources(exe)
    check_icons(exe, resources)
    check_version(exe, resources, args.identity)
    check_manifest(exe, resources)

    return checks.status()


if __name__ == "__main__":
    sys.exit(main())
