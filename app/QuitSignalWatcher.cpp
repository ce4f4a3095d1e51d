/*
 * On Linux and BSD, turns SIGTERM and SIGINT into a callback through a pipe. The constructor makes
 * a nonblocking pipe, registers its read end with JUCE's Linux event loop and installs
 * writeWakeUpByte for both signals, saving the previous actions. A signal writes a byte, and the
 * loop then runs drainAndNotify, which empties the pipe and calls the callback. The pipe and saved
 * actions are file-level statics, so a second watcher installs nothing. On other platforms the
 * class only stores the callback.
 */
#include "QuitSignalWatcher.h"

#if JUCE_LINUX || JUCE_BSD

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{
    // The signal handler can reach only file-level state; -1 means no pipe is open.
    int wakeUpPipe[2] = { -1, -1 };
    struct sigaction previousTermAction
    {};
    struct sigaction previousIntAction
    {};

    extern "C" void writeWakeUpByte (int)
    {
        // Only async-signal-safe calls here; errno belongs to whatever the
        // signal interrupted.
        const auto savedErrno = errno;
        const char byte = 1;
        // Because the write end is nonblocking, a full pipe drops the byte rather than stalling
        // the handler; one pending byte is enough to wake the loop.
        [[maybe_unused]] const auto written = ::write (wakeUpPipe[1], &byte, 1);
        errno = savedErrno;
    }

    bool makePipe()
    {
        if (::pipe (wakeUpPipe) != 0)
            return false;

        // Close-on-exec keeps the pipe out of child processes. Nonblocking lets drainAndNotify's
        // read loop stop once the pipe is empty.
        for (auto fd : wakeUpPipe)
        {
            ::fcntl (fd, F_SETFD, FD_CLOEXEC);
            ::fcntl (fd, F_SETFL, ::fcntl (fd, F_GETFL) | O_NONBLOCK);
        }

        return true;
    }

    void closePipe()
    {
        for (auto& fd : wakeUpPipe)
        {
            if (fd >= 0)
                ::close (fd);

            fd = -1;
        }
    }
}

QuitSignalWatcher::QuitSignalWatcher (std::function<void()> callback)
    : onQuitRequested (std::move (callback))
{
    jassert (wakeUpPipe[0] < 0); // one watcher at a time

    // In release builds the assertion does nothing, so this test is what leaves a second watcher
    // with watching false.
    if (wakeUpPipe[0] >= 0 || ! makePipe())
        return;

    juce::LinuxEventLoop::registerFdCallback (wakeUpPipe[0], [this] (int) { drainAndNotify(); });

    struct sigaction action
    {};
    action.sa_handler = writeWakeUpByte;
    sigemptyset (&action.sa_mask);
    // With SA_RESTART, system calls interrupted by the signal resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;

    ::sigaction (SIGTERM, &action, &previousTermAction);
    ::sigaction (SIGINT, &action, &previousIntAction);
    // This is set only once both handlers are in place; when it is false the destructor undoes
    // nothing.
    watching = true;
}

QuitSignalWatcher::~QuitSignalWatcher()
{
    if (! watching)
        return;

    ::sigaction (SIGTERM, &previousTermAction, nullptr);
    ::sigaction (SIGINT, &previousIntAction, nullptr);
    // The earlier actions are restored first, so no handler can write into the pipe after it is
    // closed.
    juce::LinuxEventLoop::unregisterFdCallback (wakeUpPipe[0]);
    closePipe();
}

void QuitSignalWatcher::drainAndNotify()
{
    char bytes[16];
    bool any = false;

    // Reading until the nonblocking read fails empties the pipe, so several signals between two
    // wakeups give a single callback.
    while (::read (wakeUpPipe[0], bytes, sizeof (bytes)) > 0)
        any = true;

    if (any && onQuitRequested != nullptr)
        onQuitRequested();
}

#else

QuitSignalWatcher::QuitSignalWatcher (std::function<void()> callback)
    : onQuitRequested (std::move (callback))
{
}

QuitSignalWatcher::~QuitSignalWatcher() = default;

void QuitSignalWatcher::drainAndNotify() {}

#endif
