#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

/** The fuzz targets. Each takes arbitrary bytes, drives one part of the
    product with them the way a damaged file or a careless host would, and
    checks what must hold whatever the bytes are. A crash, a hang or a
    sanitizer's report is a finding as well.

    Each returns an empty string when everything held, or else what broke.
    libFuzzer's entry points (libfuzzer/FuzzerEntry.cpp) and the replay of the
    kept inputs and the seeds (FuzzReplayTest.cpp) both call these.
*/
namespace FuzzTargets
{
    /** Bytes as a recording, read the way orvanta-analyze reads it: from a
        file or from a pipe, through its header check and libsndfile, into
        readings and the held-note summary of --notes.

        The first byte picks the way in and the block size, the second the
        reference; the rest is the recording.
    */
    std::string recording (const uint8_t* data, size_t size);

    /** Bytes as a state block from a host: setStateInformation, then
        getStateInformation and a processBlock. The state comes back as a
        4-byte float holding a whole number from 410 to 480, and restores
        itself.
    */
    std::string state (const uint8_t* data, size_t size);

    /** processBlock over any sample values, block sizes and sample rate,
        all taken from the bytes: every published reading is finite and in
        its range, the audio passes through unchanged, and nothing on the
        audio path allocates or frees.
    */
    std::string processBlock (const uint8_t* data, size_t size);

    /** Bytes as the application's settings file, read by JUCE's
        PropertiesFile, then the checks of TunerSettings: what remains of
        "filterState" restores, "shouldMuteInput" is "0" or "1", and a second
        look, also after the file is written and read again, removes nothing.
    */
    std::string settings (const uint8_t* data, size_t size);

    struct Target
    {
        const char* name; // of the fuzzer, its seeds and its kept inputs
        std::string (*run) (const uint8_t*, size_t);
    };

    inline constexpr Target all[] = {
        { "recording", recording },
        { "state", state },
        { "process-block", processBlock },
        { "settings", settings },
    };
}
