#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

/** Takes values off the front of a fuzzer's bytes. Past the end, every
    value is zero, so any input, even an empty one, is a complete case.
*/
class FuzzInput
{
public:
    FuzzInput (const uint8_t* dataToUse, size_t sizeInBytes) noexcept : data (dataToUse), size (sizeInBytes) {}

    uint8_t byte() noexcept { return at < size ? data[at++] : 0; }

    // Little-endian. Each part is taken in its own statement: the order in
    // which the operands of one expression are evaluated is unspecified, and
    // a kept input must decode alike in every compiler's build.
    uint16_t u16() noexcept
    {
        const uint16_t low = byte();
        const uint16_t high = byte();
        return (uint16_t) (low | (high << 8));
    }

    uint32_t u32() noexcept
    {
        const uint32_t low = u16();
        const uint32_t high = u16();
        return low | (high << 16);
    }

    /** Any bit pattern: NaN, infinities and denormals included. */
    double anyDouble() noexcept
    {
        const uint64_t low = u32();
        const uint64_t high = u32();
        const uint64_t bits = low | (high << 32);
        double d;
        std::memcpy (&d, &bits, sizeof (d));
        return d;
    }

    /** The bytes not taken yet. */
    const uint8_t* rest() const noexcept { return data + (at < size ? at : size); }
    size_t restSize() const noexcept { return at < size ? size - at : 0; }

private:
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};
