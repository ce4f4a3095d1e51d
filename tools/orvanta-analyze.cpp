// orvanta-analyze FILE [--reference HZ] [--block N]
//
// Runs a recording through the tuner's own processor, block by block as a
// host would, and prints one CSV line per analysis.

#include "../analysis/QuillmarkAudioProcessor.h"
#include "../analysis/ReferencePitch.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdio>
#include <iostream>
#include <optional>

namespace
{
    constexpr int defaultBlockSize = 512;
    constexpr int largestBlockSize = 1 << 20;

    struct Options
    {
        juce::File file;
        float referenceHz = ReferencePitch::defaultHz;
        int blockSize = defaultBlockSize;
    };

    int fail (const juce::String& message)
    {
        std::cerr << "orvanta-analyze: " << message << std::endl;
        return 2;
    }

    std::optional<double> parseNumber (const juce::String& text)
    {
        const auto trimmed = text.trim();

        if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.-+eE"))
            return std::nullopt;

        char* end = nullptr;
        const double value = std::strtod (trimmed.toRawUTF8(), &end);

        if (end == nullptr || *end != '\0' || ! std::isfinite (value))
            return std::nullopt;

        return value;
    }

    // Returns an error message, or an empty string when the arguments are good.
    juce::String parseArguments (const juce::StringArray& args, Options& options)
    {
        juce::String path;

        for (int i = 0; i < args.size(); ++i)
        {
            const auto& arg = args[i];

            if (arg == "--reference" || arg == "--block")
            {
                if (i + 1 >= args.size())
                    return arg + " needs a value";

                const auto value = parseNumber (args[++i]);

                if (arg == "--reference")
                {
                    if (! value)
                        return "--reference takes a frequency in hertz, not \"" + args[i] + "\"";

                    options.referenceHz = ReferencePitch::constrain ((float) *value);
                }
                else
                {
                    if (! value || *value != std::floor (*value) || *value < 1.0 || *value > largestBlockSize)
                        return "--block takes a whole number of samples from 1 to " + juce::String (largestBlockSize)
                               + ", not \"" + args[i] + "\"";

                    options.blockSize = (int) *value;
                }
            }
            else if (arg.startsWith ("--"))
            {
                return "unknown option " + arg;
            }
            else if (path.isEmpty())
            {
                path = arg;
            }
            else
            {
                return "only one file can be analysed at a time";
            }
        }

        if (path.isEmpty())
            return "usage: orvanta-analyze FILE [--reference HZ] [--block N]";

        options.file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
        return {};
    }
}

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    Options options;
    if (const auto error = parseArguments (args, options); error.isNotEmpty())
        return fail (error);

    if (! options.file.existsAsFile())
        return fail ("no such file: " + options.file.getFullPathName());

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (options.file));

    if (reader == nullptr)
        return fail ("cannot read " + options.file.getFullPathName() + " as WAV, AIFF or FLAC audio");

    if (reader->lengthInSamples <= 0 || reader->numChannels == 0)
        return fail (options.file.getFullPathName() + " holds no audio");

    const double sampleRate = reader->sampleRate;
    const auto length = reader->lengthInSamples;

    QuillmarkAudioProcessor processor;
    processor.referenceHz.store (options.referenceHz);
    processor.prepareToPlay (sampleRate, options.blockSize);

    juce::AudioBuffer<float> block (1, options.blockSize);
    juce::MidiBuffer midi;

    std::printf ("sample,hasPitch,noteNumber,cents,frequencyHz\n");

    juce::int64 samplesSinceAnalysis = 0;

    for (juce::int64 start = 0; start < length; start += options.blockSize)
    {
        const auto count = (int) juce::jmin ((juce::int64) options.blockSize, length - start);
        block.setSize (1, count, false, false, true);

        if (! reader->read (&block, 0, count, start, true, false))
            return fail ("reading " + options.file.getFullPathName() + " failed");

        // The processor analyses after every 1024th sample; walk the block in
        // pieces that end on those samples so each reading can be printed.
        int offset = 0;

        while (offset < count)
        {
            const auto untilAnalysis = QuillmarkAudioProcessor::analysisHop - samplesSinceAnalysis;
            const auto piece = (int) juce::jmin ((juce::int64) (count - offset), untilAnalysis);

            juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), 1, offset, piece);
            processor.processBlock (view, midi);

            offset += piece;
            samplesSinceAnalysis += piece;

            if (samplesSinceAnalysis == QuillmarkAudioProcessor::analysisHop)
            {
                samplesSinceAnalysis = 0;
                const auto reading = processor.getReading();
                std::printf ("%lld,%d,%d,%.4f,%.4f\n",
                             (long long) (start + offset - 1),
                             reading.hasPitch ? 1 : 0,
                             reading.noteNumber,
                             (double) reading.cents,
                             (double) reading.frequencyHz);
            }
        }
    }

    return 0;
}
