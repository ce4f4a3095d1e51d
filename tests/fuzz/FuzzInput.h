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

    uint16_t u16() noexcept { return (uint16_t) (byte() | (byte() << 8)); }

    uint32_t u32() noexcept { return (uint32_t) u16() | ((uint32_t) u16() << 16); }

    /** Any bit pattern: NaN, infinities and denormals included. */
    double anyDouble() noexcept
    {
        const uint64_t bits = (uint64_t) u32() | ((uint64_t) u32() << 32);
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
