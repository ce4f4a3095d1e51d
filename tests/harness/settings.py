"""The standalone application's settings file: JUCE's PropertiesFile XML, and
the saved state in JUCE's own Base64 form."""

import os
import struct
import xml.etree.ElementTree as ElementTree

from .checks import Failure

# JUCE's MemoryBlock::toBase64Encoding: "<size>.<characters>", six bits per
# character taken from the low end, in an alphabet of its own. No Python
# library speaks it.
JUCE_BASE64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def juce_base64_encode(data):
    bits = int.from_bytes(data, "little")
    count = (len(data) * 8 + 5) // 6
    return "%d.%s" % (len(data), "".join(JUCE_BASE64[(bits >> (6 * i)) & 63] for i in range(count)))


def juce_base64_decode(text):
    size_text, _, chars = text.partition(".")
    size = int(size_text)
    bits = 0
    for i, c in enumerate(chars):
        bits |= JUCE_BASE64.index(c) << (6 * i)
    return (bits & ((1 << (8 * size)) - 1)).to_bytes(size, "little")


def state_for_reference(hz):
    """The "filterState" text that holds a reference of hz."""
    return juce_base64_encode(struct.pack("<f", hz))


def reference_in_state(text):
    """The reference held by a "filterState" text; fails unless it is 4 bytes."""
    data = juce_base64_decode(text)
    if len(data) != 4:
        raise Failure("saved state is %d bytes, not 4: %r" % (len(data), text))
    return struct.unpack("<f", data)[0]


def settings_text(values):
    """A settings file as JUCE's PropertiesFile writes one: PROPERTIES with
    VALUE children; a value that is an XML element is stored as a child."""
    root = ElementTree.Element("PROPERTIES")
    for key, value in values.items():
        item = ElementTree.SubElement(root, "VALUE", name=key)
        if isinstance(value, ElementTree.Element):
            item.append(value)
        else:
            item.set("val", str(value))
    return '<?xml version="1.0" encoding="UTF-8"?>\n' + ElementTree.tostring(root).decode()


def write_settings_text(path, text, encoding="utf-8"):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding=encoding) as f:
        f.write(text)


def write_settings(path, values):
    write_settings_text(path, settings_text(values))


def read_settings(path):
    """The settings file as {key: text or XML element}; fails unless it is a good file."""
    try:
        root = ElementTree.parse(path).getroot()
    except (OSError, ElementTree.ParseError) as e:
        raise Failure("settings file unreadable: %s" % e)
    if root.tag != "PROPERTIES":
        raise Failure("settings file has root <%s>" % root.tag)
    values = {}
    for item in root.findall("VALUE"):
        children = list(item)
        values[item.get("name")] = children[0] if children else item.get("val")
    return values


def jack_device_setup():
    """An "audioSetup" element for the JACK server's system ports."""
    return ElementTree.Element("DEVICESETUP", deviceType="JACK", audioOutputDeviceName="system",
                               audioInputDeviceName="system", audioDeviceRate="48000",
                               audioDeviceBufferSize="256")
