#pragma once

#include "QuitSignalWatcher.h"
#include "TunerWindow.h"

#include <cstdio>

//==============================================================================
/** The desktop application: keeps the settings file, shows one TunerWindow and
    saves the tuner's state when the user or the system asks it to quit.
    More than one instance may run at a time; each is independent.
*/
class TunerApplication : public juce::JUCEApplication
{
public:
    TunerApplication();
    ~TunerApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void anotherInstanceStarted (const juce::String&) override;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

private:
    /** Answers --help and --version and refuses unknown arguments; true when
        the tuner should start.
    */
    bool answerCommandLine();

    /** Prints text and quits with exitStatus before any window exists. */
    void finishEarly (const juce::String& text, std::FILE* stream, int exitStatus);

    // Only the user's own file: ApplicationProperties would add a file common
    // to all users as a fallback, which here would be this same file read a
    // second time, handing back values that have since been removed.
    std::unique_ptr<juce::PropertiesFile> settingsFile;
    std::unique_ptr<TunerWindow> mainWindow;
    std::unique_ptr<QuitSignalWatcher> quitSignals;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TunerApplication)
};
