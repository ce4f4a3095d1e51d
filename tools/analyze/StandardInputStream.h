#pragma once

#include <juce_core/juce_core.h>

/** Standard input as a forward-only juce::InputStream, for `-` as the file.
    Its length is unknown; a seek can only go forward, by reading.
*/
class StandardInputStream : public juce::InputStream
{
public:
    StandardInputStream();

    juce::int64 getTotalLength() override { return -1; }
    bool isExhausted() override { return ended; }
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;

private:
    juce::int64 position = 0;
    bool ended = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandardInputStream)
};
