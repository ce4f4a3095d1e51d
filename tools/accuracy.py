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
searched. Every tone comes from a fixed seed, so the same analyser writes
the same report. Needs python3-numpy; about a minute on two cores.
"""

import argparse
import concurrent.futures
import os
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
# cap puts the floor at 93.75 Hz, between F#2 and G2.
EDGE_NOTES = [28, 32, 33, 36, 40, 42, 43, 88]
EDGE_KINDS = ["sine", "harmonic"]


def note_name(n):
    return f"{NAMES[n % 12]}{n // 12 - 1}"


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
        raise RuntimeError(f"orvanta-analyze failed on {kind} {note_name(note)} at {rate} Hz "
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
        raise RuntimeError(f"orvanta-analyze gave no settled analysis for {kind} {note_name(note)} at {rate} Hz")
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


def lowest_read(edges, rate):
    """The lowest edge note whose sine is read right, with its median error."""
    for note in EDGE_NOTES:
        r = edges[(rate, note, "sine")]
        if r.signed and not r.unpitched and abs(median_of(r)) <= READ_RIGHT_CENTS:
            return note, median_of(r)
    return None, None


def limits(edges):
    lowest = {rate: lowest_read(edges, rate) for rate in RATES}
    floors = []
    for note in sorted({n for n, _ in lowest.values() if n is not None}):
        rates = [r for r in RATES if lowest[r][0] == note]
        errors = listing([f"{lowest[r][1]:+.1f}" for r in rates])
        floors.append(f"{note_name(note)} at {listing([rate_text(r) for r in rates])} ({errors} ct)")
    capped = "".join(f" At {rate_text(rate)} the cap lifts the floor to {rate} / {PERIOD_CAP} = "
                     f"{rate / PERIOD_CAP:g} Hz." for rate in RATES if rate / PERIOD_CAP > LOWEST_HZ)
    top = EDGE_NOTES[-1]
    top_text = listing([f"{median_of(edges[(r, top, 'sine')]):+.1f} ct at {rate_text(r)}" for r in RATES])
    return (f"The periods searched run from about {LOWEST_HZ:g} Hz to {HIGHEST_HZ:g} Hz (the rate over each, "
            f"truncated to whole samples), and the longest is capped at {PERIOD_CAP} samples.{capped} The lowest "
            f"note read right (within {READ_RIGHT_CENTS:g} cents) is {listing(floors)}; the notes below it give no "
            "pitch or are read as the note at the floor. At the top, the period of "
            f"{note_name(top)} ({note_hz(top):.1f} Hz) lies on or beyond the shortest period searched, where no "
            f"refinement is done: it reads as the rate over that period, {top_text}, as near as the truncated "
            "period happens to lie.\n\n"
            "The noisy signals are pure sines, the hardest case: a sine has one partial to carry its period, so "
            "noise only 10 dB below it moves the difference function's minimum by tens of cents (the noise 10 dB "
            "rows). The many partials of a voice, string or horn all repeat the same period and should hold it "
            "better against noise; these tones do not measure that, as only the sines are given noise.")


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


def report(version, rows, edges, octaves):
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
        "error against the note generated:",
        table(["note", "Hz", "signal"] + [rate_text(r) for r in RATES], ["---", "---:", "---"] + ["---"] * len(RATES),
              [[note_name(n), f"{note_hz(n):.2f}", kind] + [edge_cell(edges[(r, n, kind)]) for r in RATES]
               for n in EDGE_NOTES for kind in EDGE_KINDS]),
        limits(edges),
        "## Every note, signal and rate",
    ]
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
            for kind in EDGE_KINDS:
                jobs.append((kind, note, rate, seed))
                keys.append(("edge", rate, note, kind))
                seed += 1

    try:
        results = measure_all(tool, jobs)
    except RuntimeError as e:
        print(e, file=sys.stderr)
        return 1

    gathered = {}
    for key, readings in zip(keys, results):
        gathered.setdefault(key, Readings()).add(readings)
    rows = {key[1:]: Row(r) for key, r in gathered.items() if key[0] == "row"}
    edges = {key[1:]: r for key, r in gathered.items() if key[0] == "edge"}

    text = report(version, rows, edges, octaves)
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
