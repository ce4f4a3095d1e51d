// The settings file through JUCE's PropertiesFile, where the XML parser's
// mend (cmake/juce-7.0.5/xml-processing-instruction-in-text.patch) matters:
// without it, each of these never returns.

#include "TunerSettings.h"

#include <gtest/gtest.h>

TEST (SettingsFileParsing, StepsOverAProcessingInstructionBeforeText)
{
    const auto file = juce::File (ORVANTA_TEST_OUTPUT_DIR).getChildFile ("settings-parsing/instruction.settings");
    file.getParentDirectory().createDirectory();

    ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                       "  <VALUE name=\"windowX\" val=\"120\"/>\n"
                                       "  <?stray instruction?>damaged\n"
                                       "  <VALUE name=\"windowY\" val=\"80\"/>\n"
                                       "</PROPERTIES>\n"));

    juce::PropertiesFile settings (file, TunerSettings::makeOptions ("OrvantaTest"));
    EXPECT_EQ (settings.getValue ("windowX"), "120");
    EXPECT_EQ (settings.getValue ("windowY"), "80");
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
