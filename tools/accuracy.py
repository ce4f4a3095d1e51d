#!/usr/bin/env python3
"""Measures how accurately orvanta-analyze names generated tones and writes
the report docs/accuracy.md. Not part of the tests.

    tools/accuracy.py [BUILD_DIR] [--output FILE]

BUILD_DIR is where orvanta-analyze was built (default build/); FILE is where
the report goes (default docs/accuracy.md, - for standard output). The
report's one-line summary is printed as well.

Tones: pure sines, harmonic tones, plucked-string decays and sines in white
noise at 40, 20 and 10 dB SNR, on the notes E, G# and C of each octave from
E1 up to E6, at 44.1, 48, 96 and 192 kHz, 1.5 s each; and, for the edges of
the range, sines and harmonic tones on the notes about the lowest periods
searched and on E6, with A1 20 cents flat and E6 40 cents sharp, and the end
notes in sample-by-sample sawtooth, square and triangle waves as well. Every
tone comes from a fixed seed, so the same analyser writes the same report.

Real instruments: every semitone of thirteen General MIDI instruments'
usual ranges, rendered dry by fluidsynth from the FluidR3 soundfont at 44.1,
48 and 96 kHz into a temporary folder, read by orvanta-analyze and by
aubio's YIN tracker, against each note's true frequency measured from its
spectrum. Needs python3-numpy, fluidsynth, fluid-soundfont-gm and aubio-tools
(tools/install-deps.sh --accuracy).
"""

import argparse
import concurrent.futures
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import textwrap

try:
    import numpy as np
except ImportError:
    # pyenv and virtual environments may shadow Debian's python3-numpy.
    debian_python = "/usr/bin/python3"
    if os.path.realpath(sys.executable) != os.path.realpath(debian_python) and os.access(debian_python, os.X_OK):
        os.execv(debian_python, [debian_python] + sys.argv)
    sys.exit("numpy is missing: apt-get install python3-numpy")

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

RATES = [44100, 48000, 96000, 192000]
KINDS = ["sine", "harmonic", "pluck", "noise 40 dB", "noise 20 dB", "noise 10 dB"]
# The signals a clean instrument gives, which the summary speaks for.
CLEAN_KINDS = ["sine", "harmonic", "pluck"]
SECONDS = 1.5
PARTIALS = 8

# The analysis as the processor and the estimator run it.
HOP = 1024
WINDOW = 4096
LOWEST_HZ = 55.0
HIGHEST_HZ = 1300.0
PERIOD_CAP = 2048

# An analysis counts once its window holds only the tone and the smoothing
# has had four analyses to follow it.
SETTLED_FROM = WINDOW + 4 * HOP

# A note is read right when its median error is within this many cents.
READ_RIGHT_CENTS = 5.0
GROSS_CENTS = 50.0

NAMES = ["C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"]
# Around the lowest periods searched: A1 is 55 Hz, and at 192 kHz the period
# cap puts the floor at 93.75 Hz, between F#2 and G2. The notes at the ends,
# A1 and E6, are read across their whole width: they are tried 20 cents flat
# and 40 cents sharp as well (fractional notes), and in the sample-by-sample
# shapes of simple test generators too.
LOWEST_NOTE = 33
TOP_NOTE = 88
EDGE_NOTES = [28, 32, LOWEST_NOTE - 0.2, LOWEST_NOTE, 36, 40, 42, 43, TOP_NOTE, TOP_NOTE + 0.4]
EDGE_KINDS = ["sine", "harmonic"]
NAIVE_KINDS = ["sawtooth", "square", "triangle"]
END_NOTES = [LOWEST_NOTE - 0.2, LOWEST_NOTE, TOP_NOTE, TOP_NOTE + 0.4]


# Real instruments: every semitone of each one's usual range within E1..E6,
# rendered dry (reverb and chorus off: chorus moves the pitch) from Debian's
# FluidR3 soundfont, one note at a time, at the rates fluidsynth renders.
SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
INSTRUMENT_RATES = [44100, 48000, 96000]
HELD_SECONDS = 2.0
# Each note's slot: held, released, then silenced.
SLOT_SECONDS = 4.0
NOTE_PEAK = 0.5
# (name, General MIDI program counted from 0, lowest and highest MIDI note)
INSTRUMENTS = [
    ("piano", 0, 28, 88),
    ("nylon guitar", 24, 40, 83),
    ("steel guitar", 25, 40, 83),
    ("clean electric guitar", 27, 40, 86),
    ("overdriven guitar", 29, 40, 86),
    ("fingered electric bass", 33, 28, 60),
    ("picked electric bass", 34, 28, 60),
    ("violin", 40, 55, 88),
    ("cello", 42, 36, 76),
    ("trumpet", 56, 54, 82),
    ("alto sax", 65, 49, 80),
    ("flute", 73, 60, 88),
    ("choir", 52, 40, 81),
]
# The tuner's silence gate (an RMS) as aubio's gate in dB.
SILENCE_GATE = 0.0012
AUBIO = ["aubiopitch", "-p", "yin", "-B", str(WINDOW), "-H", str(HOP), "-s", f"{20 * math.log10(SILENCE_GATE):.1f}"]
# A reading has settled once it names the note within this many cents.
SETTLE_CENTS = 5.0
# The true frequency: the fundamental's peak in the spectrum of the note's
# steady part, this far from the equal-tempered note at most.
STEADY_SECONDS = (0.3, 1.9)
SEARCH_CENTS = 60.0
INTERVALS = ["unison", "minor 2nd", "major 2nd", "minor 3rd", "major 3rd", "4th", "tritone", "5th",
             "minor 6th", "major 6th", "minor 7th", "major 7th"]


def note_name(n):
    return f"{NAMES[n % 12]}{n // 12 - 1}"


def tone_label(n):
    """A note's name, and its cents off the note when it lies between notes."""
    whole = int(round(n))
    cents = int(round((n - whole) * 100))
    return note_name(whole) + (f" {cents:+d} ct" if cents else "")


def edge_kinds(n):
    return EDGE_KINDS + (NAIVE_KINDS if n in END_NOTES else [])


def note_hz(n):
    return 440.0 * 2.0 ** ((n - 69) / 12.0)


def rate_text(rate):
    return f"{rate / 1000:g} kHz"


def listing(items):
    items = list(items)
    return items[0] if len(items) == 1 else ", ".join(items[:-1]) + " and " + items[-1]


def octave_rows():
    """The table rows: E, G#, C of each octave from E1; E6 closes the range."""
    rows = []
    for e in range(28, 88, 12):
        rows.append((f"{note_name(e)}–{note_name(e + 11)}", [e, e + 4, e + 8]))
    rows.append(("E6", [88]))
    return rows


# ==============================================================================
def tone(kind, note, rate, rng):
    f0 = note_hz(note)
    t = np.arange(int(SECONDS * rate)) / rate
    if kind == "harmonic" or kind == "pluck":
        signal = np.zeros_like(t)
        for n in range(1, PARTIALS + 1):
            if n * f0 >= rate / 2:
                break
            amplitude = 1.0 / n
            if kind == "pluck":
                # Higher partials die away sooner, as on a string.
                amplitude *= np.exp(-t * (1.5 + 0.8 * n))
            signal += amplitude * np.sin(2 * np.pi * n * f0 * t + rng.uniform(0, 2 * np.pi))
        if kind == "pluck":
            signal *= np.minimum(1.0, t * rate / 32.0)  # a short attack, not a click
    elif kind in NAIVE_KINDS:
        # Taken sample by sample, without band-limiting, as sox's synth and
        # other simple generators make them.
        position = np.mod(f0 * t + rng.uniform(0, 1), 1.0)
        if kind == "sawtooth":
            signal = 2 * position - 1
        elif kind == "square":
            signal = np.where(position < 0.5, -1.0, 1.0)
        else:
            signal = 1 - 4 * np.abs(position - 0.5)
    else:
        signal = np.sin(2 * np.pi * f0 * t + rng.uniform(0, 2 * np.pi))
        if kind.startswith("noise"):
            snr_db = float(kind.split()[1])
            noise = rng.standard_normal(len(t))
            noise *= np.sqrt(np.mean(signal ** 2) / np.mean(noise ** 2)) / 10 ** (snr_db / 20)
            signal = signal + noise
    return (0.5 * signal / np.max(np.abs(signal))).astype("<f4")


def wav_bytes(samples, rate):
    """A mono 32-bit float WAV file."""
    data = samples.tobytes()
    fmt = struct.pack("<HHIIHH", 3, 1, rate, rate * 4, 4, 32)
    return (b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE"
            + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data)


class Readings:
    """The settled analyses of one or more tones: each pitched one's note
    position minus the generated note's, in cents, and a count of those
    without a pitch."""

    def __init__(self):
        self.signed = []
        self.notes = []
        self.unpitched = 0

    def add(self, other):
        self.signed.extend(other.signed)
        self.notes.extend(other.notes)
        self.unpitched += other.unpitched

    def total(self):
        return len(self.signed) + self.unpitched

    def errors(self):
        return np.abs(np.array(self.signed))


def measure(tool, folder, job):
    kind, note, rate, seed = job
    rng = np.random.default_rng(seed)
    path = os.path.join(folder, f"{seed}.wav")
    with open(path, "wb") as f:
        f.write(wav_bytes(tone(kind, note, rate, rng), rate))
    run = subprocess.run([tool, path], capture_output=True, text=True)
    os.remove(path)
    if run.returncode != 0:
        raise RuntimeError(f"orvanta-analyze failed on {kind} {tone_label(note)} at {rate} Hz "
                           f"(status {run.returncode}): {run.stderr.strip()}")
    readings = Readings()
    for line in run.stdout.splitlines()[1:]:
        sample, has_pitch, number, cents, _ = line.split(",")
        if int(sample) + 1 < SETTLED_FROM:
            continue
        if has_pitch == "1":
            readings.signed.append((int(number) + float(cents) / 100.0 - note) * 100.0)
            readings.notes.append(int(number))
        else:
            readings.unpitched += 1
    if readings.total() == 0:
        raise RuntimeError(f"orvanta-analyze gave no settled analysis for {kind} {tone_label(note)} at {rate} Hz")
    return readings


def measure_all(tool, jobs):
    workers = os.cpu_count() or 2
    with tempfile.TemporaryDirectory() as folder:
        with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
            return list(pool.map(lambda job: measure(tool, folder, job), jobs))


# ==============================================================================
class Row:
    """One table row's figures: the readings of a row's notes for one signal."""

    def __init__(self, readings):
        self.readings = readings
        e = readings.errors()
        self.pitched = len(e)
        self.median = float(np.median(e)) if len(e) else None
        self.p95 = float(np.percentile(e, 95)) if len(e) else None
        self.gross = float(np.mean(e > GROSS_CENTS)) if len(e) else None
        self.no_pitch = readings.unpitched / readings.total()

    def cells(self):
        def cents(value):
            return "–" if value is None else f"{value:.2f}"

        gross = "–" if self.gross is None else f"{self.gross * 100:.0f} %"
        return [cents(self.median), cents(self.p95), f"{self.no_pitch * 100:.0f} %", gross]


def period_range(rate):
    """The shortest and longest periods searched, in samples, as the
    estimator truncates them."""
    return max(2, int(rate / HIGHEST_HZ)), min(int(rate / LOWEST_HZ), PERIOD_CAP)


def inside(note, rate):
    """Whether a note's period lies more than a sample inside the periods
    searched: the parabolic refinement needs a neighbour on either side."""
    shortest, longest = period_range(rate)
    period = rate / note_hz(note)
    return shortest < period - 1 and period + 1 < longest


def inside_labels(octaves, rate):
    return [label for label, notes in octaves if all(inside(n, rate) for n in notes)]


def span_text(labels):
    return f"{labels[0].split('–')[0]} to {labels[-1].split('–')[-1]}"


def summary(rows, octaves):
    spans = {rate: inside_labels(octaves, rate) for rate in RATES}
    by_span = {}
    for rate in RATES:
        by_span.setdefault(tuple(spans[rate]), []).append(rate)
    inside_rows = [(rate, label) for rate in RATES for label in spans[rate]]
    clean = [rows[(rate, label, kind)] for rate, label in inside_rows for kind in CLEAN_KINDS]
    median = max(row.median for row in clean)
    p95 = max(row.p95 for row in clean)
    no_pitch = max(row.no_pitch for row in clean)
    noisy = max(rows[(rate, label, "noise 20 dB")].median for rate, label in inside_rows)
    where = listing(f"from {span_text(list(span))} at {listing([f'{r / 1000:g}' for r in rates])} kHz"
                    for span, rates in by_span.items() if span)
    unpitched = "none" if no_pitch == 0.0 else f"at most {no_pitch * 100:.0f} %"
    return (f"Clean tones (sine, harmonic, plucked) {where}: median error at most {median:.2f} cents, "
            f"95 % of readings within {p95:.2f}, {unpitched} without pitch; a sine with white noise 20 dB below "
            f"it: median error at most {noisy:.2f} cents.")


def edge_cell(readings):
    if not readings.signed:
        return "no pitch"
    values, counts = np.unique(np.array(readings.notes), return_counts=True)
    read_as = note_name(int(values[np.argmax(counts)]))
    cell = f"{read_as}, {np.median(readings.signed):+.1f} ct"
    if readings.unpitched:
        cell += f"; {readings.unpitched / readings.total() * 100:.0f} % none"
    return cell


def median_of(readings):
    return float(np.median(readings.signed)) if readings.signed else None


def edge_reading(readings):
    median = median_of(readings)
    return "no pitch" if median is None else f"{median:+.1f} ct"


def lowest_read(edges, rate):
    """The lowest whole edge note whose sine is read right, with its median error."""
    for note in [n for n in EDGE_NOTES if n == int(n)]:
        r = edges[(rate, note, "sine")]
        if r.signed and not r.unpitched and abs(median_of(r)) <= READ_RIGHT_CENTS:
            return note, median_of(r)
    return None, None


def floor_text(hz):
    """The note a frequency lies in, and how far flat or sharp of it."""
    position = 69 + 12 * math.log2(hz / 440.0)
    note = int(round(position))
    cents = (position - note) * 100
    return f"{note_name(note)} {cents:+.0f} ct"


def limits(edges):
    lowest = {rate: lowest_read(edges, rate) for rate in RATES}
    floors = []
    for note in sorted({n for n, _ in lowest.values() if n is not None}):
        rates = [r for r in RATES if lowest[r][0] == note]
        errors = listing([f"{lowest[r][1]:+.1f}" for r in rates])
        floors.append(f"{note_name(note)} at {listing([rate_text(r) for r in rates])} ({errors} ct)")
    capped = "".join(f" At {rate_text(rate)} the cap lifts the floor to {rate} / {PERIOD_CAP} = "
                     f"{rate / PERIOD_CAP:g} Hz." for rate in RATES if rate / PERIOD_CAP > LOWEST_HZ)
    top_text = listing([f"{edge_reading(edges[(r, TOP_NOTE, 'sine')])} at {rate_text(r)}" for r in RATES])
    below_read = any(edges[(r, n, kind)].signed for r in RATES for n in EDGE_NOTES
                     if lowest[r][0] is not None and n < lowest[r][0] - 0.5 for kind in edge_kinds(n))
    below = "give no pitch or are read as the note at the floor" if below_read else "give no pitch"
    capped_rates = [r for r in RATES if r / PERIOD_CAP > LOWEST_HZ]
    capped_floors = listing([f"{rate_text(r)} the lowest read is {r / (PERIOD_CAP + 1):.2f} Hz, "
                             f"{floor_text(r / (PERIOD_CAP + 1))}" for r in capped_rates])
    return (f"The periods searched run from about {LOWEST_HZ:g} Hz to {HIGHEST_HZ:g} Hz (the rate over each, "
            f"truncated to whole samples), and the longest is capped at {PERIOD_CAP} samples.{capped} The notes "
            f"at the ends, {note_name(LOWEST_NOTE)} and {note_name(TOP_NOTE)}, are read across their whole width: "
            f"{note_name(LOWEST_NOTE)} reads from 50 cents flat, and {note_name(TOP_NOTE)} up to 50 cents sharp. A "
            "period chosen at either end is followed past it to the bottom of its dip, as far as the whole lag "
            f"about the period of {note_name(LOWEST_NOTE)} -50 ct or {note_name(TOP_NOTE)} +50 ct, and refined "
            "there; a dip whose bottom lies past that lag reads no pitch. Where the cap shortens the range, the floor "
            "stays where it was: a period chosen at the cap is refined from the curve one lag beyond, and a tone "
            "whose period lies further than a sample beyond reads no pitch. No lag past the cap is looked at: "
            f"in the {WINDOW}-sample window a longer lag would be compared over fewer pairs than its own length, "
            f"less than one of its periods, and {note_name(LOWEST_NOTE)} lies far beyond it there in any case "
            f"(its period is {capped_rates[-1] / LOWEST_HZ:.0f} samples at {rate_text(capped_rates[-1])}). At "
            f"{capped_floors}. The lowest note read right (within "
            f"{READ_RIGHT_CENTS:g} cents) is {listing(floors)}; the notes below it {below}. At the top, "
            f"{note_name(TOP_NOTE)} ({note_hz(TOP_NOTE):.1f} Hz) reads {top_text}. More than an octave above the "
            "shortest period, a tone can still be read through a multiple of its period that lies in the range "
            "(3000 Hz at 48 kHz reads B, a twelfth down), and a sawtooth made sample by sample 40 cents above E6 "
            "reads E5 at 96 and 192 kHz, an octave down, through two of its periods: that is outside what these "
            "edges mend.\n\n"
            "The noisy signals are pure sines, the hardest case: a sine has one partial to carry its period, so "
            "noise only 10 dB below it moves the difference function's minimum by tens of cents (the noise 10 dB "
            "rows). The many partials of a voice, string or horn all repeat the same period and should hold it "
            "better against noise; these tones do not measure that, as only the sines are given noise.")


# ==============================================================================
def variable_length(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


def midi_file(program, notes):
    """A one-track MIDI file: the program, then each note held for
    HELD_SECONDS at the start of its slot and silenced a second before the
    slot ends (480 ticks a beat at the default 120 beats a minute: 960 ticks
    a second)."""
    ticks = 960
    events = [(0, bytes([0xC0, program]))]
    for i, note in enumerate(notes):
        start = round(i * SLOT_SECONDS * ticks)
        events.append((start, bytes([0x90, note, 100])))
        events.append((start + round(HELD_SECONDS * ticks), bytes([0x80, note, 0])))
        # All sound off, a second before the next note: some releases ring on.
        events.append((start + round((SLOT_SECONDS - 1.0) * ticks), bytes([0xB0, 120, 0])))
    events.append((round(len(notes) * SLOT_SECONDS * ticks), b"\xff\x2f\x00"))
    track, last = b"", 0
    for time, data in events:
        track += variable_length(time - last) + data
        last = time
    return (b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480)
            + b"MTrk" + struct.pack(">I", len(track)) + track)


def render(folder, program, notes, rate):
    """The notes rendered dry by fluidsynth, mixed to mono, one array a note
    from its first sound on."""
    stem = os.path.join(folder, f"program{program}-{rate}")
    with open(stem + ".mid", "wb") as f:
        f.write(midi_file(program, notes))
    run = subprocess.run(["fluidsynth", "-n", "-i", "-q", "-R", "0", "-C", "0", "-r", str(rate), "-T", "raw",
                          "-O", "float", "-E", "little", "-F", stem + ".raw", SOUNDFONT, stem + ".mid"],
                         capture_output=True, text=True)
    if run.returncode != 0:
        raise RuntimeError(f"fluidsynth failed on program {program} at {rate} Hz: {run.stderr.strip()}")
    signal = np.fromfile(stem + ".raw", dtype="<f4").reshape(-1, 2).astype(np.float64).mean(axis=1)
    os.remove(stem + ".raw")
    os.remove(stem + ".mid")

    held = round(HELD_SECONDS * rate)
    pieces = []
    for i, note in enumerate(notes):
        # fluidsynth starts a note at its next block, a few milliseconds late;
        # the note starts with its first sound after its slot's silence.
        slot = round(i * SLOT_SECONDS * rate)
        sounding = np.flatnonzero(signal[slot:slot + held])
        if len(sounding) == 0:
            raise RuntimeError(f"program {program} note {note_name(note)} at {rate} Hz is silent")
        start = slot + int(sounding[0])
        if i > 0 and np.any(signal[start - round(0.5 * rate):slot]):
            raise RuntimeError(f"program {program}: the note before {note_name(note)} is still sounding")
        piece = signal[start:start + held]
        pieces.append(piece * (NOTE_PEAK / np.max(np.abs(piece))))
    return pieces


def spectrum_peak(samples, rate, near_hz):
    """The frequency of the strongest peak within SEARCH_CENTS of near_hz in
    the spectrum of the steady part: Hann window, zero-padded eight times or
    more, the peak refined by a parabola through the log magnitudes."""
    steady = samples[round(STEADY_SECONDS[0] * rate):round(STEADY_SECONDS[1] * rate)]
    size = 1 << (8 * len(steady) - 1).bit_length()
    magnitude = np.abs(np.fft.rfft(steady * np.hanning(len(steady)), size))
    ratio = 2.0 ** (SEARCH_CENTS / 1200.0)
    low, high = int(near_hz / ratio * size / rate), int(near_hz * ratio * size / rate) + 1
    k = low + int(np.argmax(magnitude[low:high + 1]))
    a, b, c = np.log(magnitude[k - 1:k + 2] + 1e-300)
    offset = 0.5 * (a - c) / (a - 2 * b + c)
    return (k + offset) * rate / size, magnitude[k]


def method_error_cents():
    """The largest error of spectrum_peak on steady sines of known frequency
    across the instruments' range, at every rate, in cents."""
    rng = np.random.default_rng(7)
    worst = 0.0
    for rate in INSTRUMENT_RATES:
        t = np.arange(round(HELD_SECONDS * rate)) / rate
        for note in range(28, 89, 3):
            f = note_hz(note) * 2.0 ** (rng.uniform(-40, 40) / 1200.0)
            found, _ = spectrum_peak(np.sin(2 * np.pi * f * t + rng.uniform(0, 2 * np.pi)), rate, note_hz(note))
            worst = max(worst, abs(1200.0 * math.log2(found / f)))
    return worst


class NoteTake:
    """One rendered note: the true frequency of its fundamental, the stretch
    of its second partial in cents, and each tracker's readings as (newest
    sample, frequency or 0)."""

    def __init__(self, instrument, note, rate, true_hz, stretch, readings):
        self.instrument, self.note, self.rate = instrument, note, rate
        self.true_hz, self.stretch, self.readings = true_hz, stretch, readings


def orvanta_readings(tool, path):
    run = subprocess.run([tool, path], capture_output=True, text=True)
    if run.returncode != 0:
        raise RuntimeError(f"orvanta-analyze failed on {path}: {run.stderr.strip()}")
    readings = []
    for line in run.stdout.splitlines()[1:]:
        sample, has_pitch, number, cents, _ = line.split(",")
        hz = 440.0 * 2.0 ** ((int(number) + float(cents) / 100.0 - 69) / 12.0) if has_pitch == "1" else 0.0
        readings.append((int(sample), hz))
    return readings


def aubio_readings(path, rate):
    """aubio stamps each analysis with the start of its hop; its window ends
    with the hop's last sample, which is the stamp the tuner's readings carry."""
    run = subprocess.run(AUBIO + ["-i", path], capture_output=True, text=True)
    if run.returncode != 0:
        raise RuntimeError(f"aubiopitch failed on {path}: {run.stderr.strip()}")
    readings = []
    for line in run.stdout.splitlines():
        seconds, hz = line.split()
        readings.append((round(float(seconds) * rate) + HOP - 1, max(0.0, float(hz))))
    return readings


def measure_note(tool, folder, job):
    instrument, note, rate, samples, seed = job
    true_hz, level = spectrum_peak(samples, rate, note_hz(note))
    second, second_level = spectrum_peak(samples, rate, 2 * true_hz)
    # A second partial lost in the spectrum says nothing of stretching.
    stretch = 1200.0 * math.log2(second / (2 * true_hz)) if second_level > 1e-3 * level else None
    path = os.path.join(folder, f"note{seed}.wav")
    with open(path, "wb") as f:
        f.write(wav_bytes(samples.astype("<f4"), rate))
    readings = {"Orvanta": orvanta_readings(tool, path), "aubio": aubio_readings(path, rate)}
    os.remove(path)
    return NoteTake(instrument, note, rate, true_hz, stretch, readings)


def measure_instruments(tool):
    with tempfile.TemporaryDirectory() as folder:
        renders = [(name, program, list(range(low, high + 1)), rate)
                   for name, program, low, high in INSTRUMENTS for rate in INSTRUMENT_RATES]
        workers = os.cpu_count() or 2
        with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
            rendered = list(pool.map(lambda r: render(folder, r[1], r[2], r[3]), renders))
            jobs = [(name, note, rate, samples, (i, k))
                    for i, ((name, _, notes, rate), pieces) in enumerate(zip(renders, rendered))
                    for k, (note, samples) in enumerate(zip(notes, pieces))]
            return list(pool.map(lambda job: measure_note(tool, folder, job), jobs))


def midi_position(hz):
    return 69 + 12 * math.log2(hz / 440.0)


def folded_cents(hz, true_hz):
    """Cents from the true frequency to the nearest octave of the reading:
    the display names no octave."""
    cents = 1200.0 * math.log2(hz / true_hz)
    return cents - 1200.0 * round(cents / 1200.0)


def is_held(take, sample):
    """Whether the analysis ending at this sample has the held note alone in
    its window."""
    return WINDOW <= sample + 1 <= HELD_SECONDS * take.rate


def interval_read(take, hz):
    """Semitones from the true note's name up to the reading's, 0 for the
    right name."""
    return (round(midi_position(hz)) - round(midi_position(take.true_hz))) % 12


def first_right_ms(take, tracker):
    """When the first reading names the note within SETTLE_CENTS, from the
    note's first sound."""
    for sample, hz in take.readings[tracker]:
        if hz > 0 and interval_read(take, hz) == 0 and abs(folded_cents(hz, take.true_hz)) <= SETTLE_CENTS:
            return 1000.0 * (sample + 1) / take.rate
    return None


class TrackerFigures:
    """One tracker's figures over an instrument's notes: the readings whose
    window holds the held note alone, and the time each note takes to read
    right."""

    def __init__(self, takes, tracker):
        self.held = self.pitched = self.right = 0
        self.wrong = {}
        self.errors = []
        settle = [first_right_ms(take, tracker) for take in takes]
        self.settle_ms = [ms for ms in settle if ms is not None]
        self.never = len(settle) - len(self.settle_ms)
        for take in takes:
            for sample, hz in take.readings[tracker]:
                if not is_held(take, sample):
                    continue
                self.held += 1
                if hz <= 0:
                    continue
                self.pitched += 1
                interval = interval_read(take, hz)
                if interval == 0:
                    self.right += 1
                    self.errors.append(abs(folded_cents(hz, take.true_hz)))
                else:
                    self.wrong[interval] = self.wrong.get(interval, 0) + 1

    def cells(self):
        def share(count):
            return f"{100.0 * count / self.held:.1f} %" if self.held else "–"

        wrong = share(sum(self.wrong.values()))
        if self.wrong:
            common = sorted(self.wrong.items(), key=lambda item: -item[1])[:2]
            wrong += " (" + ", ".join(f"{INTERVALS[i]} {100.0 * n / self.held:.1f} %" for i, n in common) + ")"
        e = np.array(self.errors)
        median = f"{np.median(e):.2f}" if len(e) else "–"
        p95 = f"{np.percentile(e, 95):.2f}" if len(e) else "–"
        settle = f"{np.median(self.settle_ms):.0f}" if self.settle_ms else "–"
        if self.never:
            settle += f" ({self.never} never)"
        return [share(self.pitched), share(self.right), wrong, median, p95, settle]


def note_spans(notes):
    """Consecutive notes as spans: E1–Ab1, C2."""
    spans, notes = [], sorted(notes)
    for n in notes:
        if spans and n == spans[-1][1] + 1:
            spans[-1][1] = n
        else:
            spans.append([n, n])
    return listing([note_name(a) if a == b else f"{note_name(a)}–{note_name(b)}" for a, b in spans])


def held_share(take, tracker):
    held = [hz for sample, hz in take.readings[tracker] if is_held(take, sample)]
    return sum(1 for hz in held if hz > 0) / max(1, len(held))


def signed_median(takes, tracker):
    cents = [folded_cents(hz, take.true_hz) for take in takes for sample, hz in take.readings[tracker]
             if hz > 0 and is_held(take, sample) and interval_read(take, hz) == 0]
    return float(np.median(cents)) if cents else None


def expectations(takes):
    by_instrument = {name: [t for t in takes if t.instrument == name] for name, _, _, _ in INSTRUMENTS}
    silent = []
    for name, group in by_instrument.items():
        silent_at = {}
        for t in group:
            silent_at.setdefault(t.note, []).append(held_share(t, "Orvanta") < 0.5)
        notes = [note for note, silent_rates in silent_at.items() if all(silent_rates)]
        if notes:
            silent.append(f"{name} {note_spans(notes)}")
    silent_text = (f"Notes that read nothing (no pitch in most of the held note at every rate): {listing(silent)}, "
                   "all below the lowest note the tuner reads. " if silent else "Every note reads a pitch. ")

    piano = by_instrument["piano"]
    registers = [("below C3", lambda n: n < 48), ("C3 to B4", lambda n: 48 <= n < 72), ("C5 and up", lambda n: n >= 72)]
    parts = []
    for label, inside_register in registers:
        group = [t for t in piano if inside_register(t.note)]
        if not group:
            continue
        stretches = [t.stretch for t in group if t.stretch is not None]
        ours = signed_median(group, "Orvanta")
        stretch = f"second partial {np.median(stretches):+.1f} ct from twice the fundamental, " if stretches else ""
        reading = f"Orvanta's median reading {ours:+.1f} ct" if ours is not None else "no reading"
        parts.append(f"{label}: {stretch}{reading}")
    piano_text = ("The piano's partials are stretched (each lies a little above its whole multiple of the "
                  "fundamental), and a period tracker hears the period the partials share, not the fundamental "
                  f"alone. Against the fundamental's own frequency, {'; '.join(parts)}. So a piano reads a little "
                  "sharp of its fundamentals on either tracker, and many of its notes take longer to settle within "
                  f"{SETTLE_CENTS:g} cents of the fundamental, or never do (the table's \"never\").\n\n")

    settle = {tracker: [ms for t in takes for ms in [first_right_ms(t, tracker)] if ms is not None]
              for tracker in ("Orvanta", "aubio")}
    settle_text = (f"A reading settles (names the note within {SETTLE_CENTS:g} cents) a median "
                   f"{np.median(settle['Orvanta']):.0f} ms after the note starts, and 90 % of notes within "
                   f"{np.percentile(settle['Orvanta'], 90):.0f} ms (aubio: {np.median(settle['aubio']):.0f} and "
                   f"{np.percentile(settle['aubio'], 90):.0f} ms): the window must first fill with the note "
                   f"({WINDOW / 48:.0f} ms at 48 kHz), and the tuner's smoothing follows it over a few analyses.")
    return silent_text + "\n\n" + piano_text + settle_text


# ==============================================================================
def table(header, align, lines):
    out = ["| " + " | ".join(header) + " |", "|" + "|".join(align) + "|"]
    out += ["| " + " | ".join(line) + " |" for line in lines]
    return "\n".join(out)


def wrapped(part):
    """Prose paragraphs wrapped for reading in a diff; headings, comments and tables as they are."""
    if part.startswith(("#", "<!--", "|", "**")):
        return part
    return "\n\n".join(textwrap.fill(p, width=78, break_long_words=False, break_on_hyphens=False)
                       for p in part.split("\n\n"))


def instrument_part(takes, method_error):
    lines = []
    for name, _, low, high in INSTRUMENTS:
        group = [t for t in takes if t.instrument == name]
        for tracker in ("Orvanta", "aubio"):
            first = [name, f"{note_name(low)}–{note_name(high)}"] if tracker == "Orvanta" else ["", ""]
            lines.append(first + [tracker] + TrackerFigures(group, tracker).cells())
    return [
        "## Real instruments",
        f"Every semitone of each instrument's usual range within E1 to E6, one note at a time, held "
        f"{HELD_SECONDS:g} s, rendered by fluidsynth from Debian's FluidR3 soundfont (`fluid-soundfont-gm`), dry "
        f"(`-R 0 -C 0`: chorus would move the pitch), at {listing([rate_text(r) for r in INSTRUMENT_RATES])} "
        f"(fluidsynth renders no higher), mixed to mono and scaled to a peak of {NOTE_PEAK:g}: {len(takes)} notes. "
        "The notes are rendered afresh on every run. Each note's true frequency is measured from the rendering "
        "itself, by neither tracker (a soundfont sample can be some cents off equal temperament): the peak of its "
        f"fundamental, within {SEARCH_CENTS:g} cents of the equal-tempered note, in the spectrum of its steady part "
        f"({STEADY_SECONDS[0]:g} to {STEADY_SECONDS[1]:g} s; Hann window, zero-padded eight times or more, the peak "
        "refined by a parabola through the log magnitudes). On steady sines across the range that measure is off "
        f"by at most {method_error:.1g} cents; on a note with vibrato it is the vibrato's centre.",
        f"aubio (`{' '.join(AUBIO)}`: the field's reference pitch tracker, with the tuner's window, hop and "
        f"silence gate, 20 log10 {SILENCE_GATE:g} dB; aubio gates each hop, the tuner its whole window) reads the "
        "same files. aubio stamps each analysis with the first sample of its hop, the tuner with the newest sample "
        "of its window; aubio's stamps are moved to the hop's last sample, which ends its window, so both "
        "trackers' times count to the newest sample analysed. aubio's readings are raw, the tuner's smoothed.",
        "The figures take, at all three rates together, the analyses whose window holds only the held note (from "
        f"{WINDOW} samples after its first sound to its release): the share with a pitch, with the right note name "
        "and with a wrong one (the interval up from the right name to the one read, the two most common); the "
        "median and 95th percentile of the cents error of right-named readings, from the nearest octave of the "
        "true frequency (the display shows no octave); and the median time from the note's first sound to the "
        f"first reading that names it within {SETTLE_CENTS:g} cents.",
        table(["instrument", "notes", "tracker", "with pitch", "right note", "wrong note", "median (ct)",
               "95th percentile (ct)", "settled after (ms)"],
              ["---", "---", "---", "---:", "---:", "---", "---:", "---:", "---:"], lines),
        "### What a musician should expect",
        expectations(takes),
    ]


def report(version, rows, edges, octaves, instruments):
    labels = [label for label, _ in octaves]
    parts = [
        "# How accurately Orvanta names a note",
        "<!-- Written by tools/accuracy.py: run it again rather than edit this file. -->",
        f"Written by `tools/accuracy.py [BUILD_DIR]` with {version}. It generates {SECONDS:g} s tones with numpy, "
        "runs each through `orvanta-analyze` (the tuner's own processor) and measures, for the analyses once "
        f"settled (window full and four analyses of smoothing, from sample {SETTLED_FROM}), the absolute error "
        "against the note generated: its median and 95th percentile, the share of analyses with no pitch, and the "
        f"share of pitched analyses more than {GROSS_CENTS:g} cents off. Signals: a pure sine, a harmonic tone "
        f"({PARTIALS} partials at 1/n), a plucked-string decay (the same partials, higher ones dying away faster), "
        "and a sine in white noise at 40, 20 and 10 dB SNR; the notes E, G# and C of every octave from E1, and E6; "
        f"at {listing([rate_text(r) for r in RATES])}. Every tone comes from a fixed seed, so the same analyser "
        "writes the same report. It is not part of the tests and needs python3-numpy (about a minute on two cores).",
        "## Summary",
        summary(rows, octaves),
        "The summary takes, at each rate, the rows whose notes' periods lie more than a sample inside the periods "
        "searched; the edges of the range are below.",
        "## The edges of the range",
        "What the notes about the lowest and highest periods searched are read as (most often), and their median "
        f"error against the note generated; the notes at the ends, {note_name(LOWEST_NOTE)} and "
        f"{note_name(TOP_NOTE)}, also 20 cents flat and 40 cents sharp, and in sawtooth, square and triangle waves "
        "taken sample by sample without band-limiting, as simple generators such as sox's synth make them:",
        table(["note", "Hz", "signal"] + [rate_text(r) for r in RATES], ["---", "---:", "---"] + ["---"] * len(RATES),
              [[tone_label(n), f"{note_hz(n):.2f}", kind] + [edge_cell(edges[(r, n, kind)]) for r in RATES]
               for n in EDGE_NOTES for kind in edge_kinds(n)]),
        limits(edges),
    ]
    parts += instrument_part(*instruments)
    parts.append("## Every note, signal and rate")
    for rate in RATES:
        parts.append(f"**{rate_text(rate)}**")
        parts.append(table(["notes", "signal", "median error (ct)", "95th percentile (ct)", "no pitch",
                            f"gross errors (>{GROSS_CENTS:g} ct)"],
                           ["---", "---", "---:", "---:", "---:", "---:"],
                           [[label, kind] + rows[(rate, label, kind)].cells() for label in labels for kind in KINDS]))
    return "\n\n".join(wrapped(part) for part in parts) + "\n"


def main():
    parser = argparse.ArgumentParser(description="Measures orvanta-analyze on generated tones and writes the report.")
    parser.add_argument("build_dir", nargs="?", default=os.path.join(ROOT, "build"))
    parser.add_argument("--output", default=os.path.join(ROOT, "docs", "accuracy.md"))
    args = parser.parse_args()

    tool = os.path.join(args.build_dir, "tools", "orvanta-analyze")
    if not os.access(tool, os.X_OK):
        print(f"no {tool}; build first (tools/build.sh {args.build_dir})", file=sys.stderr)
        return 2
    needed = [p for p in ("fluidsynth", "aubiopitch") if shutil.which(p) is None]
    if needed or not os.path.exists(SOUNDFONT):
        print(f"missing {listing(needed + ([] if os.path.exists(SOUNDFONT) else [SOUNDFONT]))}: "
              "tools/install-deps.sh --accuracy", file=sys.stderr)
        return 2
    version = subprocess.run([tool, "--version"], capture_output=True, text=True, check=True).stdout.strip()

    octaves = octave_rows()
    jobs, keys = [], []
    seed = 1
    for rate in RATES:
        for label, notes in octaves:
            for kind in KINDS:
                for note in notes:
                    jobs.append((kind, note, rate, seed))
                    keys.append(("row", rate, label, kind))
                    seed += 1
    for rate in RATES:
        for note in EDGE_NOTES:
            for kind in edge_kinds(note):
                jobs.append((kind, note, rate, seed))
                keys.append(("edge", rate, note, kind))
                seed += 1

    try:
        results = measure_all(tool, jobs)
        instruments = (measure_instruments(tool), method_error_cents())
    except RuntimeError as e:
        print(e, file=sys.stderr)
        return 1

    gathered = {}
    for key, readings in zip(keys, results):
        gathered.setdefault(key, Readings()).add(readings)
    rows = {key[1:]: Row(r) for key, r in gathered.items() if key[0] == "row"}
    edges = {key[1:]: r for key, r in gathered.items() if key[0] == "edge"}

    text = report(version, rows, edges, octaves, instruments)
    if args.output == "-":
        sys.stdout.write(text)
    else:
        with open(args.output, "w", encoding="utf-8") as f:
            f.write(text)
        print(summary(rows, octaves))
        print(f"written: {args.output}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
