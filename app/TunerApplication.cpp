#include "TunerApplication.h"

#include "CommandLineOptions.h"
#include "DisplayCheck.h"
#include "SettingsFileEncoding.h"
#include "TunerSettings.h"

#if JUCE_LINUX || JUCE_BSD
#include "JackMessages.h"
#endif

#include <cstdio>

TunerApplication::TunerApplication() = default;

TunerApplication::~TunerApplication() = default;

const juce::String TunerApplication::getApplicationName() { return JucePlugin_Name; }
const juce::String TunerApplication::getApplicationVersion() { return JucePlugin_VersionString; }
bool TunerApplication::moreThanOneInstanceAllowed() { return true; }
void TunerApplication::anotherInstanceStarted (const juce::String&) {}

void TunerApplication::initialise (const juce::String&)
{
    if (! answerCommandLine())
        return;

    if (const auto problem = DisplayCheck::problemOpeningWindows (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}));
        problem.isNotEmpty())
    {
        finishEarly (problem, stderr, CommandLineOptions::exitNoDisplay);
        return;
    }

#if JUCE_LINUX || JUCE_BSD
    JackMessages::silenceLibraryMessages();
#endif

    // Watching from the start: a request that arrives while the window is
    // being built is handled once the event loop runs, with the window there.
    quitSignals = std::make_unique<QuitSignalWatcher> ([this] { systemRequestedQuit(); });

    const auto settingsOptions = TunerSettings::makeOptions (getApplicationName());
    SettingsFileEncoding::mend (settingsOptions.getDefaultFile());
    settingsFile = std::make_unique<juce::PropertiesFile> (settingsOptions);

    // A damaged file must not reach the wrapper, which trusts what it reads.
    if (TunerSettings::discardUnreadableValues (*settingsFile))
        settingsFile->saveIfNeeded();

    mainWindow = std::make_unique<TunerWindow> (getApplicationName(), *settingsFile);
    mainWindow->setVisible (true);
}

bool TunerApplication::answerCommandLine()
{
    using CommandLineOptions::Action;
    const auto outcome = CommandLineOptions::parse (getCommandLineParameterArray());

    switch (outcome.action)
    {
        case Action::runTuner: return true;
        case Action::printHelp: finishEarly (CommandLineOptions::helpText(), stdout, CommandLineOptions::exitSuccess); break;
        case Action::printVersion: finishEarly (CommandLineOptions::versionText(), stdout, CommandLineOptions::exitSuccess); break;
        case Action::refuse: finishEarly (CommandLineOptions::refusalText (outcome.argument), stderr, CommandLineOptions::exitBadArguments); break;
    }

    return false;
}

void TunerApplication::finishEarly (const juce::String& text, std::FILE* stream, int exitStatus)
{
    std::fputs (text.toRawUTF8(), stream);
    std::fflush (stream);
    setApplicationReturnValue (exitStatus);
    quit();
}

void TunerApplication::shutdown()
{
    quitSignals = nullptr;

    // The file is written before the window closes the audio device, so that
    // whatever becomes of a device that has stopped (a server that hangs, an
    // interface unplugged), the reference, the position and the set-up are
    // on disk.
    if (mainWindow != nullptr)
        mainWindow->storeSettings();

    if (settingsFile != nullptr)
        settingsFile->saveIfNeeded();

    mainWindow = nullptr;

    // And what the window and the holder write as they go, as before.
    if (settingsFile != nullptr)
        settingsFile->saveIfNeeded();

    settingsFile = nullptr;
}

void TunerApplication::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        mainWindow->getPluginHolder().savePluginState();

    // An open dialog or menu is closed first; the request is then repeated so
    // that the modal loop has unwound before the application quits.
    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        juce::Timer::callAfterDelay (100, [] {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });
    }
    else
    {
        quit();
    }
}

//==============================================================================
// The plugin client's standalone entry point asks for this when the project
// provides its own application class.
juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new TunerApplication(); }
