#pragma once

#include "PluginHost.h"

#include <gtest/gtest.h>

/** The test parameter: one built bundle, named by its format. */
class BuiltPluginTest : public testing::TestWithParam<PluginHost::BuiltPlugin>
{
protected:
    /** A new instance, prepared for the rate and block size. */
    std::unique_ptr<juce::AudioPluginInstance> createPrepared (double sampleRate, int blockSize,
                                                               const juce::AudioChannelSet& layout = juce::AudioChannelSet::mono())
    {
        juce::String error;
        auto instance = host.create (GetParam(), sampleRate, blockSize, error);

        if (instance == nullptr)
        {
            ADD_FAILURE() << GetParam().formatName << ": " << error;
            return {};
        }

        if (instance->getChannelLayoutOfBus (true, 0) != layout)
        {
            juce::AudioProcessor::BusesLayout wanted;
            wanted.inputBuses.add (layout);
            wanted.outputBuses.add (layout);

            if (! instance->setBusesLayout (wanted))
            {
                ADD_FAILURE() << GetParam().formatName << ": the host could not set " << layout.getDescription();
                return {};
            }
        }

        instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
        instance->prepareToPlay (sampleRate, blockSize);
        return instance;
    }

    PluginHost::Host host;
};

namespace PluginHost
{
    /** How GoogleTest names the parameter in a failure: the format and the
        bundle's path, not the structure's bytes.
    */
    inline void PrintTo (const BuiltPlugin& plugin, std::ostream* out)
    {
        *out << plugin.formatName << " " << plugin.bundle.getFullPathName();
    }
}

inline std::string formatNameOf (const testing::TestParamInfo<PluginHost::BuiltPlugin>& info)
{
    return info.param.formatName.toStdString();
}

#define ORVANTA_INSTANTIATE_FOR_BUILT_PLUGINS(suite) \
    INSTANTIATE_TEST_SUITE_P (Built, suite, testing::ValuesIn (PluginHost::builtPlugins()), formatNameOf)
