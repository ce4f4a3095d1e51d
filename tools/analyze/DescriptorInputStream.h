#pragma once

#include <juce_core/juce_core.h>

/** An open file descriptor, a file or a pipe, as a juce::InputStream that
    reads exactly what it is asked for and nothing ahead. After a header has
    been read through it, the descriptor stands at the first byte after that
    header, so libsndfile can be handed the same descriptor and go on from
    there. A pipe is read forward only; a jump forward in it reads and drops
    the bytes between. The descriptor stays open: its owner closes it.
*/
class DescriptorInputStream : public juce::InputStream
{
public:
    explicit DescriptorInputStream (int fileDescriptor);

    /** True for a regular file, which can be seeked and has a length. */
    bool isSeekable() const noexcept { return seekable; }

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;
    void skipNextBytes (juce::int64 numBytesToSkip) override;

private:
    const int descriptor;
    bool seekable = false;
    juce::int64 length = -1; // of a regular file; -1 for a pipe
    juce::int64 position = 0;
    bool ended = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DescriptorInputStream)
};
