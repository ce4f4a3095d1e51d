// The settings file through JUCE's PropertiesFile, where the mends of its
// XML parser and writer matter (cmake/juce-7.0.5/xml-*.patch): without them,
// the first two never return and the last crashes.

#include "TunerSettings.h"

#include <gtest/gtest.h>

namespace
{
    /** A settings file holding these values, read as the application reads it. */
    std::unique_ptr<juce::PropertiesFile> readSettings (const char* name, const juce::String& values)
    {
        const auto file = juce::File (ORVANTA_TEST_OUTPUT_DIR).getChildFile ("settings-parsing").getChildFile (name);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n" + values + "</PROPERTIES>\n");
        return std::make_unique<juce::PropertiesFile> (file, TunerSettings::makeOptions ("OrvantaTest"));
    }
}

TEST (SettingsFileParsing, StepsOverAProcessingInstructionBeforeText)
{
    const auto settings = readSettings ("instruction.settings", "  <VALUE name=\"windowX\" val=\"120\"/>\n"
                                                                "  <?stray instruction?>damaged\n"
                                                                "  <VALUE name=\"windowY\" val=\"80\"/>\n");
    EXPECT_EQ (settings->getValue ("windowX"), "120");
    EXPECT_EQ (settings->getValue ("windowY"), "80");
}

TEST (SettingsFileParsing, ReadsAValueThatHoldsSuchAnInstruction)
{
    // What the wrapper and the checks parse again: a value's own XML.
    juce::PropertySet settings;
    settings.setValue (TunerSettings::Keys::audioSetup, "<DEVICESETUP><?x?>text</DEVICESETUP>");

    const auto setup = settings.getXmlValue (TunerSettings::Keys::audioSetup);
    ASSERT_NE (setup, nullptr);
    EXPECT_TRUE (setup->hasTagName ("DEVICESETUP"));
    EXPECT_EQ (setup->getAllSubText(), "text");
}

TEST (SettingsFileParsing, ReadsAValueWhoseElementHasAnElementAfterText)
{
    // PropertiesFile writes such a value back as a single line of XML.
    const auto settings = readSettings ("element-after-text.settings", "  <VALUE name=\"odd\"><a>text<b><c/></b></a></VALUE>\n"
                                                                       "  <VALUE name=\"windowX\" val=\"120\"/>\n");
    EXPECT_EQ (settings->getValue ("odd"), "<a>text<b><c/></b></a>");
    EXPECT_EQ (settings->getValue ("windowX"), "120");
}
