#include "DescriptorInputStream.h"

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
            length = (juce::int64) info.st_size;
            position = (juce::int64) at;
        }
    }
}

juce::int64 DescriptorInputStream::getTotalLength()
{
    return length;
}

bool DescriptorInputStream::isExhausted()
{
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

        if (got <= 0)
            ended = true;
        else
            done += (int) got;
    }

    position += done;
    return done;
}

bool DescriptorInputStream::setPosition (juce::int64 newPosition)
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

void DescriptorInputStream::skipNextBytes (juce::int64 numBytesToSkip)
{
    if (numBytesToSkip <= 0)
        return;

    // In a file a chunk of any claimed size is passed over at once, to the
    // end at most.
    if (seekable)
    {
        setPosition (position + juce::jmin (numBytesToSkip, juce::jmax ((juce::int64) 0, length - position)));
        return;
    }

    char dropped[4096];

    while (numBytesToSkip > 0 && ! ended)
        numBytesToSkip -= read (dropped, (int) juce::jmin (numBytesToSkip, (juce::int64) sizeof (dropped)));
}
