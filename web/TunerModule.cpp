// The tuner's analysis as a WebAssembly module for the page's AudioWorklet:
// PlainTuner behind a handful of C functions. The worklet writes each block
// into the input buffer, calls orvanta_process, and reads the analyses it
// ran from the record array; everything lives in the module's static memory.

#include "NoteNames.h"
#include "PlainTuner.h"

#include <cstdint>

#define ORVANTA_EXPORT(name) extern "C" __attribute__ ((export_name (#name), used))

namespace
{
    /** Samples one orvanta_process call may take. */
    constexpr int inputCapacity = 4096;

    /** One analysis as the page reads it: five 32-bit fields. */
    struct AnalysisRecord
    {
        std::int32_t newestSample; // index in the block of the sample that completed it
        float frequencyHz;
        float cents;
        std::int32_t noteNumber;
        std::int32_t hasPitch;
    };

    constexpr int recordCapacity = inputCapacity / PlainTuner::analysisHop + 1;

    PlainTuner tuner;
    float input[inputCapacity];
    AnalysisRecord records[recordCapacity];
}

/** Where the worklet writes a block of up to orvanta_input_capacity samples. */
ORVANTA_EXPORT (orvanta_input)
float* orvantaInput() { return input; }
ORVANTA_EXPORT (orvanta_input_capacity)
int orvantaInputCapacity() { return inputCapacity; }

/** The analyses of the last orvanta_process call, as AnalysisRecords, and
    how many the array holds.
*/
ORVANTA_EXPORT (orvanta_records)
const AnalysisRecord* orvantaRecords() { return records; }
ORVANTA_EXPORT (orvanta_record_capacity)
int orvantaRecordCapacity() { return recordCapacity; }

/** Restarts capture and smoothing at the given rate. */
ORVANTA_EXPORT (orvanta_prepare)
void orvantaPrepare (double sampleRate) { tuner.prepare (sampleRate); }

/** Keeps an offered reference by the reference rule and returns what it kept. */
ORVANTA_EXPORT (orvanta_set_reference)
float orvantaSetReference (float offeredHz)
{
    tuner.setReference (offeredHz);
    return tuner.getReference();
}

/** Analyses the first `numSamples` samples of the input buffer (at most its
    capacity) and returns how many analyses ran, each in orvanta_records.
*/
ORVANTA_EXPORT (orvanta_process)
int orvantaProcess (int numSamples)
{
    int analyses = 0;

    if (numSamples < 0 || numSamples > inputCapacity)
        return 0;

    tuner.process (input, numSamples, [&analyses] (int newest) {
        const auto reading = tuner.getReading();
        records[analyses++] = { newest, reading.frequencyHz, reading.cents, reading.noteNumber, reading.hasPitch ? 1 : 0 };
    });

    return analyses;
}

/** The pitch class of a MIDI note as a NUL-terminated ASCII name ("Eb"),
    empty for no note.
*/
ORVANTA_EXPORT (orvanta_pitch_class)
const char* orvantaPitchClass (int noteNumber)
{
    return NoteNames::pitchClass (noteNumber);
}
