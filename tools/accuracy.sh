#!/usr/bin/env bash
# Measures how accurately orvanta-analyze names generated tones, and prints
# one Markdown table per sample rate for the README. Not part of the tests.
#   tools/accuracy.sh [BUILD_DIR]
# Tones: pure sines, harmonic tones, plucked-string decays and sines in white
# noise at 40, 20 and 10 dB SNR, on the notes E, G# and C of each octave from
# E1 up to E6, at 44.1, 48, 96 and 192 kHz, 1.5 s each. Needs python3-numpy.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${1:-$root/build}"
tool="$build_dir/tools/orvanta-analyze"

if [ ! -x "$tool" ]; then
    echo "no $tool; build first (tools/build.sh $build_dir)" >&2
    exit 2
fi

# pyenv and virtual environments may shadow Debian's python3-numpy.
python=""
for candidate in python3 /usr/bin/python3; do
    if command -v "$candidate" > /dev/null && "$candidate" -c "import numpy" 2> /dev/null; then
        python="$candidate"
        break
    fi
done

if [ -z "$python" ]; then
    echo "numpy is missing: apt-get install python3-numpy" >&2
    exit 2
fi

exec "$python" - "$tool" <<'PYTHON'
import concurrent.futures
import os
import struct
import subprocess
import sys
import tempfile

import numpy as np

tool = sys.argv[1]
rates = [44100, 48000, 96000, 192000]
kinds = ["sine", "harmonic", "pluck", "noise 40 dB", "noise 20 dB", "noise 10 dB"]
seconds = 1.5
hop = 1024
window = 4096
# An analysis counts once its window holds only the tone and the smoothing
# has had four analyses to follow it.
settled_from = window + 4 * hop
names = ["C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"]


def note_name(n):
    return f"{names[n % 12]}{n // 12 - 1}"


def octave_notes():
    # E, G#, C of each octave from E1; E6 closes the range.
    octaves = []
    for e in range(28, 88, 12):
        octaves.append((f"{note_name(e)}–{note_name(e + 11)}", [e, e + 4, e + 8]))
    octaves.append(("E6", [88]))
    return octaves


def tone(kind, note, rate, rng):
    f0 = 440.0 * 2.0 ** ((note - 69) / 12.0)
    t = np.arange(int(seconds * rate)) / rate
    if kind == "harmonic" or kind == "pluck":
        signal = np.zeros_like(t)
        for n in range(1, 9):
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
    data = samples.tobytes()
    fmt = struct.pack("<HHIIHH", 3, 1, rate, rate * 4, 4, 32)
    return (b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE"
            + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data)


def measure(job):
    kind, note, rate, seed, folder = job
    rng = np.random.default_rng(seed)
    path = os.path.join(folder, f"{seed}.wav")
    with open(path, "wb") as f:
        f.write(wav_bytes(tone(kind, note, rate, rng), rate))
    out = subprocess.run([tool, path], capture_output=True, text=True, check=True).stdout
    os.remove(path)
    errors, unpitched = [], 0
    for line in out.splitlines()[1:]:
        sample, has_pitch, number, cents, _ = line.split(",")
        if int(sample) + 1 < settled_from:
            continue
        if has_pitch == "1":
            errors.append(abs(int(number) + float(cents) / 100.0 - note) * 100.0)
        else:
            unpitched += 1
    return errors, unpitched


def main():
    octaves = octave_notes()
    jobs, keys = [], []
    with tempfile.TemporaryDirectory() as folder:
        seed = 1
        for rate in rates:
            for label, notes in octaves:
                for kind in kinds:
                    for note in notes:
                        jobs.append((kind, note, rate, seed, folder))
                        keys.append((rate, label, kind))
                        seed += 1
        with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
            results = list(pool.map(measure, jobs))

    gathered = {}
    for key, (errors, unpitched) in zip(keys, results):
        entry = gathered.setdefault(key, ([], [0]))
        entry[0].extend(errors)
        entry[1][0] += unpitched

    for rate in rates:
        print(f"\n**{rate / 1000:g} kHz**\n")
        print("| notes | signal | median error (ct) | 95th percentile (ct) | no pitch | gross errors (>50 ct) |")
        print("|---|---|---:|---:|---:|---:|")
        for label, _ in octaves:
            for kind in kinds:
                errors, unpitched = gathered[(rate, label, kind)]
                total = len(errors) + unpitched[0]
                e = np.array(errors)
                median = f"{np.median(e):.2f}" if len(e) else "–"
                p95 = f"{np.percentile(e, 95):.2f}" if len(e) else "–"
                gross = f"{np.mean(e > 50.0) * 100:.0f} %" if len(e) else "–"
                print(f"| {label} | {kind} | {median} | {p95} | {unpitched[0] / total * 100:.0f} % | {gross} |")


main()
PYTHON
