#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

/** A small plugin host on JUCE's own hosting code, for the tests of the
    built VST3 and LV2 bundles.
*/
namespace PluginHost
{
    enum class Format
    {
        vst3,
        lv2
    };

    /** One bundle of the build, as a host is pointed at it. */
    struct BuiltPlugin
    {
        Format format;
        juce::String formatName; // "VST3" or "LV2", as JUCE names the format
        juce::File bundle;
        juce::String fileOrIdentifier; // the bundle's path for VST3, the URI for LV2
    };

    /** The bundles this build made. */
    std::vector<BuiltPlugin> builtPlugins();

    /** JUCE's format manager with the VST3 and LV2 formats, as a DAW has it
        (VST3 alone where the build hosts no LV2, as on Windows).
    */
    class Host
    {
    public:
        Host();

        /** The plugin's description as the format's scan finds it; empty
            (with the reason in error) when it is not found.
        */
        juce::PluginDescription find (const BuiltPlugin&, juce::String& error);

        /** A new instance of the plugin, or null with the reason in error. */
        std::unique_ptr<juce::AudioPluginInstance> create (const BuiltPlugin&, double sampleRate,
                                                           int blockSize, juce::String& error);

    private:
        juce::AudioPluginFormat* formatFor (const BuiltPlugin&) const;

        juce::AudioPluginFormatManager manager;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Host)
    };

    //==============================================================================
    /** The plugin's own state block inside the state a host saves for it: the
        IComponent stream of JUCE's VST3 host state without the JUCE wrapper's
        private trailer, or the state string of JUCE's LV2 host state.
        Empty when the host state holds none.
    */
    juce::MemoryBlock pluginBlock (Format, const juce::MemoryBlock& hostState);

    /** The host state with the plugin's own block replaced, as a host would
        hold it had the plugin saved that block.
    */
    juce::MemoryBlock withPluginBlock (Format, const juce::MemoryBlock& hostState,
                                       const juce::MemoryBlock& block);

    /** The 4-byte state block for a reference: little-endian IEEE-754. */
    juce::MemoryBlock referenceBlock (float referenceHz);

    //==============================================================================
    /** Runs the input through the instance in blocks of at most blockSize
        samples (the last one may be shorter) and returns what came out.
        aroundProcess is called for each block with the block's index and a
        function that processes it, so a caller can watch the call.
    */
    using ProcessCall = std::function<void()>;
    std::vector<std::vector<float>> processInBlocks (juce::AudioPluginInstance&,
                                                     const std::vector<std::vector<float>>& input,
                                                     int blockSize,
                                                     const std::function<void (int, const ProcessCall&)>& aroundProcess);

    /** The first sample index at which two signals differ bit for bit, or -1. */
    long firstDifference (const std::vector<float>& a, const std::vector<float>& b);
}
