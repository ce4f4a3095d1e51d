#pragma once

#include <cstdint>

/** An open file descriptor, a file or a pipe, as a stream that reads
    exactly what it is asked for and nothing ahead. After a header has been
    read through it, the descriptor stands at the first byte after that
    header, so libsndfile can be handed the same descriptor and go on from
    there. A pipe is read forward only; a jump forward in it reads and drops
    the bytes between. The descriptor stays open: its owner closes it.
*/
class DescriptorInputStream
{
public:
    explicit DescriptorInputStream (int fileDescriptor);

    DescriptorInputStream (const DescriptorInputStream&) = delete;
    DescriptorInputStream& operator= (const DescriptorInputStream&) = delete;

    /** True for a regular file, which can be seeked and has a length. */
    bool isSeekable() const noexcept { return seekable; }

    /** The length of a regular file; -1 for a pipe. */
    std::int64_t getTotalLength() const noexcept { return length; }

    /** True at the end of a file, or once a pipe has given its last byte. */
    bool isExhausted() const noexcept;

    /** Reads up to `maxBytesToRead` bytes, fewer only at the end; returns
        how many it read.
    */
    int read (void* destBuffer, int maxBytesToRead);

    std::int64_t getPosition() const noexcept { return position; }

    /** Moves to a position: anywhere in a file, forward only in a pipe.
        False where it cannot get there.
    */
    bool setPosition (std::int64_t newPosition);

    /** Passes over bytes: at once in a file, to its end at most; by reading
        them in a pipe.
    */
    void skipNextBytes (std::int64_t numBytesToSkip);

private:
    const int descriptor;
    bool seekable = false;
    std::int64_t length = -1;
    std::int64_t position = 0;
    bool ended = false;
};
