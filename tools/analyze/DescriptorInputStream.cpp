/*
 * Wraps a descriptor so that a reader gets exactly the bytes it asks for. A regular file whose
 * current offset lseek can report is seekable and has a length; anything else is read forward
 * only. position starts at the file's true offset, but at 0 for a pipe.
 */
#include "DescriptorInputStream.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

DescriptorInputStream::DescriptorInputStream (int fileDescriptor) : descriptor (fileDescriptor)
{
    struct stat info;

    if (fstat (descriptor, &info) == 0 && S_ISREG (info.st_mode))
    {
        const auto at = lseek (descriptor, 0, SEEK_CUR);

        if (at >= 0)
        {
            seekable = true;
            length = (std::int64_t) info.st_size;
            position = (std::int64_t) at;
        }
    }
}

bool DescriptorInputStream::isExhausted() const noexcept
{
    // A pipe counts as exhausted only after a read has returned nothing or failed.
    return seekable ? position >= length : ended;
}

int DescriptorInputStream::read (void* destBuffer, int maxBytesToRead)
{
    auto* dest = static_cast<char*> (destBuffer);
    int done = 0;

    // A pipe hands over what its writer has written so far; only a read of
    // nothing means the end.
    while (done < maxBytesToRead && ! ended)
    {
        const auto got = ::read (descriptor, dest + done, (size_t) (maxBytesToRead - done));

        if (got < 0 && errno == EINTR)
            continue;

        // Any failure other than EINTR ends the stream just as end of input does.
        if (got <= 0)
            ended = true;
        else
            done += (int) got;
    }

    position += done;
    return done;
}

bool DescriptorInputStream::setPosition (std::int64_t newPosition)
{
    if (seekable)
    {
        if (newPosition < 0 || lseek (descriptor, (off_t) newPosition, SEEK_SET) < 0)
            return false;

        position = newPosition;
        ended = false;
        return true;
    }

    if (newPosition < position)
        return false;

    skipNextBytes (newPosition - position);
    return position == newPosition;
}

void DescriptorInputStream::skipNextBytes (std::int64_t numBytesToSkip)
{
    if (numBytesToSkip <= 0)
        return;

    // In a file a chunk of any claimed size is passed over at once, to the
    // end at most.
    if (seekable)
    {
        // The jump is capped at the bytes left, so skipping past the end lands exactly at length.
        setPosition (position + std::min (numBytesToSkip, std::max ((std::int64_t) 0, length - position)));
        return;
    }

    char dropped[4096];

    while (numBytesToSkip > 0 && ! ended)
        numBytesToSkip -= read (dropped, (int) std::min (numBytesToSkip, (std::int64_t) sizeof (dropped)));
}
