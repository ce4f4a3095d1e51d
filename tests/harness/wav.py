"""WAV files that a case recorded: 32-bit integer PCM, such as jack_rec
writes, or 32-bit float, such as the plugin-host tests' recorder writes."""

import struct

import numpy

from .checks import Failure


def read_wav(path):
    """The channels of a 32-bit WAV file as lists: of integers for PCM, of
    floats for IEEE float. Reads plain and extensible format headers, which is
    what libsndfile writes for 32 bits."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise Failure("%s is not a WAV file" % path)
    pos, fmt, samples = 12, None, None
    while pos + 8 <= len(data):
        kind, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if kind == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
        elif kind == b"data":
            samples = body
        pos += 8 + size + (size & 1)
    if fmt is None or samples is None:
        raise Failure("%s has no format or no data" % path)
    tag, channels, rate, _, block, bits = fmt
    if tag not in (1, 3, 0xFFFE) or bits != 32 or block != 4 * channels:
        raise Failure("%s is not 32-bit PCM or float (format %#x, %d bits)" % (path, tag, bits))
    frames = len(samples) // block
    values = struct.unpack("<%d%s" % (frames * channels, "f" if tag == 3 else "i"), samples[:frames * block])
    return rate, [list(values[c::channels]) for c in range(channels)]


def strongest_tone(samples, rate):
    """(frequency in Hz, RMS) of a recording's strongest sine, with integer
    samples taken as 32-bit full scale: what a case checks a tone that went
    through a sound server by, where a resampler or a mixer may have changed
    its samples but not the tone."""
    values = numpy.asarray(samples, dtype=numpy.float64)
    if samples and isinstance(samples[0], int):
        values = values / 2147483648.0
    if len(values) < rate // 10:
        raise Failure("a recording of %d frames is too short to hear a tone in" % len(values))
    window = numpy.hanning(len(values))
    spectrum = numpy.abs(numpy.fft.rfft(values * window))
    peak = int(numpy.argmax(spectrum[1:])) + 1
    # The peak's neighbours place it between bins (a parabola through the
    # three magnitudes' logarithms, exact enough for a Hann window).
    if 1 <= peak < len(spectrum) - 1:
        a, b, c = numpy.log(spectrum[peak - 1:peak + 2] + 1e-30)
        peak += 0.5 * (a - c) / (a - 2 * b + c)
    return peak * rate / len(values), float(numpy.sqrt(numpy.mean(values * values)))
