// A digest of the tuner's note arithmetic over millions of inputs, built both
// natively and as WebAssembly: equal digests show that the two maths
// libraries' log2f and powf agree wherever the tuner calls them.

#include "NoteMath.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

#ifdef __EMSCRIPTEN__
#define ORVANTA_EXPORT(name) extern "C" __attribute__ ((export_name (#name), used))
#else
#define ORVANTA_EXPORT(name) extern "C"
#endif

namespace
{
    struct Digest
    {
        std::uint64_t hash = 14695981039346656037ull; // FNV-1a
        std::uint32_t count = 0;

        void add (float value) noexcept
        {
            std::uint32_t bits;
            std::memcpy (&bits, &value, sizeof (bits));
            for (int shift = 0; shift < 32; shift += 8)
                hash = (hash ^ ((bits >> shift) & 0xffu)) * 1099511628211ull;
            ++count;
        }
    };

    /** Calls `f` for every `step`-th float from `from` up to `to`. */
    template <typename Function>
    void sweep (float from, float to, std::uint32_t step, Function&& f) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &from, sizeof (bits));

        for (float x = from; x < to; bits += step, std::memcpy (&x, &bits, sizeof (x)))
            f (x);
    }

    Digest digest;
}

/** log2f over frequencies of 20 Hz to 5 kHz (every 4th float) against three
    references, and powf over notes 12 to 120 (every float), as the tuner
    calls them.
*/
ORVANTA_EXPORT (orvanta_maths_digest)
std::uint64_t orvantaMathsDigest()
{
    digest = {};

    for (const float reference : { 410.0f, 440.0f, 480.0f })
        sweep (20.0f, 5000.0f, 4, [reference] (float frequency) {
            digest.add (NoteMath::rawNoteFromFrequency (frequency, reference));
        });

    sweep (12.0f, 120.0f, 1, [] (float note) { digest.add (NoteMath::frequencyFromNote (note, 440.0f)); });
    return digest.hash;
}

ORVANTA_EXPORT (orvanta_maths_count)
std::uint32_t orvantaMathsCount()
{
    return digest.count;
}

#ifndef __EMSCRIPTEN__
#include <cinttypes>
#include <cstdio>

int main()
{
    const auto hash = orvantaMathsDigest();
    std::printf ("%016" PRIx64 " %" PRIu32 "\n", hash, orvantaMathsCount());
}
#endif
