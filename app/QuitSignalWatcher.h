#pragma once

#include <juce_events/juce_events.h>

#include <functional>

//==============================================================================
/** Turns SIGTERM and SIGINT into a call on the message thread, so that a quit
    request from the system (a session ending, `kill`, Ctrl+C in a terminal)
    goes through the same orderly shutdown as the window's close button.

    The signal handler only writes one byte into a pipe; the read end is
    watched by JUCE's Linux event loop, which runs the callback. Only one
    watcher may exist at a time. On other platforms it does nothing.
*/
class QuitSignalWatcher
{
public:
    explicit QuitSignalWatcher (std::function<void()> onQuitRequested);
    ~QuitSignalWatcher();

    /** True while the signal handlers are installed. */
    bool isWatching() const noexcept { return watching; }

private:
    void drainAndNotify();

    std::function<void()> onQuitRequested;
    bool watching = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuitSignalWatcher)
};
