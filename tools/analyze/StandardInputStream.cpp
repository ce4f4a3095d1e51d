#include "StandardInputStream.h"

#include <cstdio>

#if JUCE_WINDOWS
#include <fcntl.h>
#include <io.h>
#endif

StandardInputStream::StandardInputStream()
{
#if JUCE_WINDOWS
    // Text mode would turn every CR LF in the audio into LF.
    _setmode (_fileno (stdin), _O_BINARY);
#endif
}

int StandardInputStream::read (void* destBuffer, int maxBytesToRead)
{
    if (ended || maxBytesToRead <= 0)
        return 0;

    // fread waits for the whole count unless the pipe ends first, so a short
    // count means the end of the stream (or an error, which ends it too).
    const auto got = std::fread (destBuffer, 1, (size_t) maxBytesToRead, stdin);

    if (got < (size_t) maxBytesToRead)
        ended = true;

    position += (juce::int64) got;
    return (int) got;
}

bool StandardInputStream::setPosition (juce::int64 newPosition)
{
    if (newPosition < position)
        return false;

    skipNextBytes (newPosition - position);
    return position == newPosition;
}
