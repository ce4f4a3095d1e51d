#!/usr/bin/env python3
"""The arm64 orvanta-analyze prints what this machine's prints, byte for byte.

    same_readings.py --list
    same_readings.py --native PATH --target PATH --qemu PATH --sysroot DIR --output DIR CASE

Both tools read the same recordings: the accuracy tones (tools/accuracy.py's
sines, harmonic tones, plucked strings and noisy sines on E, G# and C of each
octave, one recording of each kind, the notes one after another) and a take (plucked notes that glide and waver,
over a little noise), each at 44.1, 48 and 96 kHz, and each as analyses and
with --notes. Each output must be the same bytes, with the same status, and
hold readings; both tools' outputs stay in the output folder. The target runs
under qemu-aarch64 with the sysroot as its root. Exit status: 0 passed, 1
failed.
"""

import concurrent.futures
import os
import runpy
import subprocess
import types

from harness import cases
from harness.checks import expect, log

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RATES = [44100, 48000, 96000]
TONE_KINDS = ["sine", "harmonic", "pluck", "noise 20 dB"]
MODES = {"analyses": [], "notes": ["--notes"]}


def load_accuracy():
    """tools/accuracy.py, whose tones the report is measured on."""
    return types.SimpleNamespace(**runpy.run_path(os.path.join(ROOT, "tools", "accuracy.py")))


def tones(accuracy, kind, rate):
    """The accuracy report's tones of one kind, each note after the other."""
    np = accuracy.np
    rng = np.random.default_rng(rate)
    notes = [note for _, row in accuracy.octave_rows() for note in row]
    return np.concatenate([accuracy.tone(kind, note, rate, rng) for note in notes])


def take(accuracy, _, rate):
    """Plucked notes of a melody, each gliding in from below and wavering
    about its pitch, with a little noise under them."""
    np = accuracy.np
    rng = np.random.default_rng(rate + 1)
    parts = []
    for note in [40, 45, 50, 55, 59, 64, 69, 76, 81, 57]:
        t = np.arange(int(0.9 * rate)) / rate
        semitones = note - 0.6 * np.exp(-t / 0.04) + 0.15 * np.sin(2 * np.pi * 5.5 * t)
        phase = 2 * np.pi * np.cumsum(accuracy.note_hz(69) * 2 ** ((semitones - 69) / 12)) / rate
        partials = sum(np.sin(n * phase) * np.exp(-t * (2.0 + n)) / n for n in range(1, 7))
        parts.append(partials * np.minimum(1.0, t * rate / 32.0))
    signal = np.concatenate(parts)
    signal += 0.01 * rng.standard_normal(len(signal))
    return (0.5 * signal / np.max(np.abs(signal))).astype("<f4")


def analyse(session, command, path, mode):
    """(status, output, errors) of one tool on one recording; what it prints
    is compared as bytes."""
    run = subprocess.run(command + [path] + MODES[mode], env=session.env(), stdin=subprocess.DEVNULL,
                         capture_output=True, timeout=600)
    return run.returncode, run.stdout, run.stderr


def first_difference(a, b):
    lines_a, lines_b = a.splitlines(), b.splitlines()
    differing = sum(1 for x, y in zip(lines_a, lines_b) if x != y) + abs(len(lines_a) - len(lines_b))
    for number, (x, y) in enumerate(zip(lines_a, lines_b), 1):
        if x != y:
            return differing, "line %d: %r against %r" % (number, x, y)
    return differing, "%d lines against %d" % (len(lines_a), len(lines_b))


def case_same_readings(args, session):
    """Every recording gives the same output from both tools, as analyses and
    as held notes."""
    accuracy = load_accuracy()
    native = [args.native]
    target = [args.qemu, "-L", args.sysroot, args.target]
    jobs = []
    for rate in RATES:
        recordings = [("%s tones" % kind, tones, kind) for kind in TONE_KINDS] + [("take", take, None)]
        for name, make, kind in recordings:
            # In the session's own folder, which goes when it closes.
            path = session.path("%s-%d.wav" % (name.replace(" ", "-"), rate))
            with open(path, "wb") as f:
                f.write(accuracy.wav_bytes(make(accuracy, kind, rate), rate))
            jobs.extend((name, rate, path, mode) for mode in MODES)

    def compare(job):
        """None when the two tools print the same, else what differs."""
        name, rate, path, mode = job
        what = "%s at %d Hz, %s" % (name, rate, mode)
        ours, theirs = analyse(session, native, path, mode), analyse(session, target, path, mode)
        label = "%s-%s-%d-%s" % (session.name, name.replace(" ", "-"), rate, mode)
        for side, result in (("native", ours), ("target", theirs)):
            with open(os.path.join(session.output_dir, "%s.%s.csv" % (label, side)), "wb") as f:
                f.write(result[1])
        lines = len(ours[1].splitlines())
        if ours[0] != 0 or lines < 2:
            return "%s: the native tool gave status %d and %d lines: %s" % (
                what, ours[0], lines, ours[2].decode(errors="replace").strip())
        if theirs[0] != ours[0]:
            return "%s: status %d against the native %d: %s" % (
                what, theirs[0], ours[0], theirs[2].decode(errors="replace").strip())
        if theirs[1] != ours[1]:
            differing, where = first_difference(ours[1], theirs[1])
            return "%s: %d of %d lines differ, first %s" % (what, differing, lines, where)
        log("same: %s (%d lines)" % (what, lines))
        return None

    # The emulated tool is the slow one; the recordings are read side by side.
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        failures = [f for f in pool.map(compare, jobs) if f is not None]
    for failure in failures:
        log("DIFFERENT: " + failure)
    expect(not failures, "the target prints what the native tool prints: %d of %d outputs the same"
           % (len(jobs) - len(failures), len(jobs)))


CASES = {
    "same-readings": case_same_readings,
}


def add_arguments(parser):
    parser.add_argument("--native", help="this machine's orvanta-analyze")
    parser.add_argument("--target", help="the cross-built orvanta-analyze")
    parser.add_argument("--qemu", help="qemu-aarch64")
    parser.add_argument("--sysroot", help="the target's sysroot")


if __name__ == "__main__":
    cases.run(CASES, __doc__, add_arguments=add_arguments, required=("native", "target", "qemu", "sysroot"),
              start_x=False)
