/*
 * Finds, loads and drives the built plugins through JUCE's hosting classes for the tests.
 * builtPlugins lists the VST3 and LV2 bundles the build names. Host looks up each bundle's single
 * description through its format and creates an instance from it. pluginBlock and withPluginBlock
 * take the plugin's own state out of the state that JUCE's VST3 or LV2 host wraps around it, or
 * put a new one in. processInBlocks runs a whole input through processBlock block by block,
 * letting the caller wrap each call, and firstDifference compares two outputs bit by bit.
 */
#include "PluginHost.h"

#include <cstring>

namespace PluginHost
{
    // Only formats whose bundle macro is defined are listed, so the vector may be empty.
    std::vector<BuiltPlugin> builtPlugins()
    {
        std::vector<BuiltPlugin> plugins;

#ifdef ORVANTA_VST3_BUNDLE
        // A test of an installed copy (the Windows installer's, in Common
        // Files) names that bundle in ORVANTA_VST3_BUNDLE instead.
        const auto vst3Bundle = juce::SystemStats::getEnvironmentVariable ("ORVANTA_VST3_BUNDLE", ORVANTA_VST3_BUNDLE);
        // For VST3 the bundle path doubles as the identifier to scan; for LV2 the identifier is
        // the plugin's URI.
        plugins.push_back ({ Format::vst3, "VST3", juce::File (vst3Bundle), vst3Bundle });
#endif

#ifdef ORVANTA_LV2_BUNDLE
        plugins.push_back ({ Format::lv2, "LV2", juce::File (ORVANTA_LV2_BUNDLE), ORVANTA_LV2_URI });
#endif

        return plugins;
    }

    //==============================================================================
    Host::Host()
    {
        // The manager takes ownership of each format it is given; LV2 is added only when JUCE is
        // built with LV2 hosting.
        manager.addFormat (new juce::VST3PluginFormat());

#if JUCE_PLUGINHOST_LV2
        manager.addFormat (new juce::LV2PluginFormat());
#endif
    }

    // Formats are matched by name against formatName, e.g. "VST3"; the result is nullptr when that
    // format was never added.
    juce::AudioPluginFormat* Host::formatFor (const BuiltPlugin& plugin) const
    {
        for (auto* format : manager.getFormats())
            if (format->getName() == plugin.formatName)
                return format;

        return nullptr;
    }

    // On failure this returns an empty description with error set; create tells a failure apart by
    // its empty fileOrIdentifier.
    juce::PluginDescription Host::find (const BuiltPlugin& plugin, juce::String& error)
    {
        auto* format = formatFor (plugin);

        if (format == nullptr)
        {
            error = "no " + plugin.formatName + " format in JUCE's format manager";
            return {};
        }

        if (! plugin.bundle.exists())
        {
            error = plugin.bundle.getFullPathName() + " does not exist";
            return {};
        }

        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, plugin.fileOrIdentifier);

        // An LV2 host finds plugins by URI among the bundles on its search
        // path; the build folder's bundle is put on it the first time.
        if (found.isEmpty() && plugin.format == Format::lv2)
        {
            format->searchPathsForPlugins (juce::FileSearchPath (plugin.bundle.getParentDirectory().getFullPathName()),
                                           false, false);
            format->findAllTypesForFile (found, plugin.fileOrIdentifier);
        }

        // JUCE's VST3 host on Windows loads the module file inside a bundle,
        // not the bundle's folder; its scan of a folder finds that file.
        if (found.isEmpty() && plugin.format == Format::vst3 && plugin.bundle.isDirectory())
        {
            const auto modules = format->searchPathsForPlugins (juce::FileSearchPath (plugin.bundle.getFullPathName()),
                                                                true, false);

            if (modules.size() == 1)
                format->findAllTypesForFile (found, modules[0]);
        }

        // Both no match and several matches are errors, since the caller needs exactly one
        // description.
        if (found.size() != 1)
        {
            error = plugin.formatName + " scan of " + plugin.fileOrIdentifier + " found "
                    + juce::String (found.size()) + " plugins";
            return {};
        }

        return *found[0];
    }

    // error is set by find, or by createPluginInstance when loading fails.
    std::unique_ptr<juce::AudioPluginInstance> Host::create (const BuiltPlugin& plugin, double sampleRate,
                                                             int blockSize, juce::String& error)
    {
        const auto description = find (plugin, error);

        if (description.fileOrIdentifier.isEmpty())
            return {};

        return manager.createPluginInstance (description, sampleRate, blockSize, error);
    }

    //==============================================================================
    namespace
    {
        // What JUCE's VST3 wrapper appends to the plugin's own state: an int64
        // zero, the private data, its size as an int64, then this identifier.
        constexpr const char* jucePrivateDataIdentifier = "JUCEPrivateData";

        // Returns how many bytes at the head of the stream are the plugin's own. For example, a
        // 100-byte stream that ends in the 15-byte identifier, with 20 stored just before it, has
        // a trailer of 20 + 15 + 16 = 51 bytes and a plugin part of 49. A stream without the
        // identifier, or with a trailer longer than the stream, is returned whole.
        size_t vst3PluginBlockSize (const juce::MemoryBlock& stream)
        {
            const auto idLength = std::strlen (jucePrivateDataIdentifier);
            const auto size = stream.getSize();
            const auto* bytes = static_cast<const char*> (stream.getData());

            // A stream too short to hold the two int64 fields and the identifier can carry no
            // trailer.
            if (size < idLength + 2 * sizeof (juce::int64)
                || std::memcmp (bytes + size - idLength, jucePrivateDataIdentifier, idLength) != 0)
                return size;

            juce::int64 privateSize = 0;
            // memcpy reads the int64 in host byte order from a position that may not be aligned.
            std::memcpy (&privateSize, bytes + size - idLength - sizeof (juce::int64), sizeof (privateSize));
            // A negative privateSize turns into a huge unsigned value, so the check below fails
            // and the whole stream is kept.
            const auto trailer = (juce::uint64) privateSize + idLength + 2 * sizeof (juce::int64);

            return trailer <= size ? (size_t) (size - trailer) : size;
        }

        /** JUCE's VST3 host state and the IComponent stream inside it. */
        struct Vst3State
        {
            explicit Vst3State (const juce::MemoryBlock& hostState)
                : xml (juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
            {
                if (xml != nullptr && xml->hasTagName ("VST3PluginState"))
                    component = xml->getChildByName ("IComponent");

                // component is also reset to null when the base64 text does not decode, so callers
                // need to test only component.
                if (component == nullptr || ! stream.fromBase64Encoding (component->getAllSubText()))
                    component = nullptr;
            }

            std::unique_ptr<juce::XmlElement> xml;
            juce::XmlElement* component = nullptr; // null when the state holds no readable stream
            juce::MemoryBlock stream;
        };

        /** Where the plugin's state string sits in JUCE's LV2 host state, a
            Turtle document: the quoted text after the StateString property.
        */
        juce::Range<int> lv2StateStringRange (const juce::String& turtle)
        {
            // Only the first StateString property is used.
            const auto property = turtle.indexOf ("StateString>");

            if (property < 0)
                return {};

            const auto open = turtle.indexOfChar (property, '"');
            const auto close = open < 0 ? -1 : turtle.indexOfChar (open + 1, '"');

            if (open < 0 || close < 0)
                return {};

            // The range leaves out both quotes: a quote at 20 and the next one at 25 give 21 to
            // 25, four characters.
            return { open + 1, close };
        }
    }

    juce::MemoryBlock pluginBlock (Format format, const juce::MemoryBlock& hostState)
    {
        if (format == Format::vst3)
        {
            Vst3State state (hostState);

            if (state.component == nullptr)
                return {};

            // Cutting at the plugin's length drops JUCE's trailer and leaves only what the plugin
            // wrote.
            state.stream.setSize (vst3PluginBlockSize (state.stream));
            return state.stream;
        }

        const auto turtle = hostState.toString();
        const auto range = lv2StateStringRange (turtle);
        juce::MemoryBlock block;

        // No property, an unclosed quote or an empty string all give an empty block, as does text
        // that does not decode.
        if (range.isEmpty() || ! block.fromBase64Encoding (turtle.substring (range.getStart(), range.getEnd())))
            return {};

        return block;
    }

    juce::MemoryBlock withPluginBlock (Format format, const juce::MemoryBlock& hostState,
                                       const juce::MemoryBlock& block)
    {
        if (format == Format::vst3)
        {
            Vst3State state (hostState);

            if (state.component == nullptr)
                return {};

            // The old trailer is kept after the new block, so JUCE's private data reaches the
            // plugin unchanged.
            const auto oldSize = vst3PluginBlockSize (state.stream);
            juce::MemoryBlock replaced (block);
            replaced.append (static_cast<const char*> (state.stream.getData()) + oldSize, state.stream.getSize() - oldSize);

            state.component->deleteAllTextElements();
            state.component->addTextElement (replaced.toBase64Encoding());

            juce::MemoryBlock result;
            // The edited XML is written back in JUCE's binary XML form, the same form
            // getXmlFromBinary reads in Vst3State.
            juce::AudioProcessor::copyXmlToBinary (*state.xml, result);
            return result;
        }

        const auto turtle = hostState.toString();
        const auto range = lv2StateStringRange (turtle);

        if (range.isEmpty())
            return {};

        // Base64 text contains no quotes, so the quoted literal stays well formed around the new
        // block.
        const auto replaced = turtle.replaceSection (range.getStart(), range.getLength(), block.toBase64Encoding());
        return { replaced.toRawUTF8(), replaced.getNumBytesAsUTF8() };
    }

    juce::MemoryBlock referenceBlock (float referenceHz)
    {
        juce::MemoryBlock block;
        // The temporary stream writes the float as four little-endian bytes and is destroyed at
        // the end of the statement, which trims the block to those four bytes.
        juce::MemoryOutputStream (block, false).writeFloat (referenceHz);
        return block;
    }

    //==============================================================================
    std::vector<std::vector<float>> processInBlocks (juce::AudioPluginInstance& instance,
                                                     const std::vector<std::vector<float>>& input,
                                                     int blockSize,
                                                     const std::function<void (int, const ProcessCall&)>& aroundProcess)
    {
        // The length comes from the first channel; an empty input gives an empty output and no
        // process calls.
        const auto channels = (int) input.size();
        const auto length = channels > 0 ? (int) input[0].size() : 0;

        // The buffer has at least the plugin's output channel count and at least one channel, so
        // processBlock never gets fewer channels than it writes.
        juce::AudioBuffer<float> buffer (juce::jmax (channels, instance.getTotalNumOutputChannels(), 1), blockSize);
        juce::MidiBuffer midi;
        std::vector<std::vector<float>> output ((size_t) channels, std::vector<float> ((size_t) length));

        for (int start = 0, index = 0; start < length; start += blockSize, ++index)
        {
            // The last block may be shorter: 7000 samples in blocks of 4096 give blocks of 4096
            // and 2904.
            const auto n = juce::jmin (blockSize, length - start);
            // Clearing makes the extra channels and the unused tail start silent in every block.
            buffer.clear();

            for (int c = 0; c < channels; ++c)
                buffer.copyFrom (c, 0, input[(size_t) c].data() + start, n);

            // block refers to buffer's channel memory but is only n samples long, so the plugin
            // sees the true length of a short last block.
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), n);
            midi.clear();

            // index counts blocks from 0; the plugin runs only if aroundProcess calls process, and
            // otherwise the input copy is what comes back.
            aroundProcess (index, [&] { instance.processBlock (block, midi); });

            // Only as many channels as the input had are copied out; any extra output channels are
            // dropped.
            for (int c = 0; c < channels; ++c)
                std::memcpy (output[(size_t) c].data() + start, block.getReadPointer (c), (size_t) n * sizeof (float));
        }

        return output;
    }

    // Returns the index of the first differing sample, the shorter length when the sizes differ,
    // or -1 when the two match. Comparing bytes makes 0.0f and -0.0f differ and makes NaNs with
    // the same bits match.
    long firstDifference (const std::vector<float>& a, const std::vector<float>& b)
    {
        if (a.size() != b.size())
            return (long) juce::jmin (a.size(), b.size());

        for (size_t i = 0; i < a.size(); ++i)
            if (std::memcmp (&a[i], &b[i], sizeof (float)) != 0)
                return (long) i;

        return -1;
    }
}
