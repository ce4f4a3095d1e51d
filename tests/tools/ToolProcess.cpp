/*
 * Starts the analyser as a child process with posix_spawn, connects three pipes to its standard
 * streams, and collects both output streams while it feeds standard input, until both outputs
 * close or a deadline passes. run and runReading both go through start, and differ only in whether
 * standard input is a pipe or a file that the child opens. A single poll loop handles the reads
 * and the non-blocking write, so neither side can stall on a full pipe. On timeout the child is
 * killed with SIGKILL, and in every case it is reaped with waitpid.
 */
#include "ToolProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ToolProcess
{
    // Standard input comes from `inputPath` when one is given, else from a
    // pipe carrying `standardInput`.
    static Result start (const std::vector<std::string>& arguments, const std::string& standardInput,
                         const std::string& inputPath, double timeoutSeconds)
    {
        Result result;
        // Index 0 of each pair is the read end and 1 the write end; in[0], out[1] and err[1]
        // belong to the child. O_CLOEXEC means the child keeps only the dup2 copies at descriptors
        // 0, 1 and 2.
        int in[2], out[2], err[2];

        if (pipe2 (in, O_CLOEXEC) != 0 || pipe2 (out, O_CLOEXEC) != 0 || pipe2 (err, O_CLOEXEC) != 0)
            return result;

        std::vector<std::string> argv { ORVANTA_ANALYZE_PATH };
        argv.insert (argv.end(), arguments.begin(), arguments.end());
        // These pointers point into argv's strings, so argv must stay alive until posix_spawn
        // returns; the trailing nullptr ends the array, as exec requires.
        std::vector<char*> pointers;

        for (auto& a : argv)
            pointers.push_back (a.data());

        pointers.push_back (nullptr);

        // posix_spawn rather than fork: the test process is large, and the
        // damaged-file run starts thousands of these.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        if (inputPath.empty())
            posix_spawn_file_actions_adddup2 (&actions, in[0], 0);
        else
            posix_spawn_file_actions_addopen (&actions, 0, inputPath.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_adddup2 (&actions, out[1], 1);
        posix_spawn_file_actions_adddup2 (&actions, err[1], 2);

        pid_t pid = -1;

        // posix_spawn returns an error number rather than a pid, so any failure is turned into -1
        // and handled by the single check below.
        if (posix_spawn (&pid, pointers[0], &actions, nullptr, pointers.data(), environ) != 0)
            pid = -1;

        posix_spawn_file_actions_destroy (&actions);

        // The parent closes the child's ends at once; if it still held a write end, read on out[0]
        // or err[0] would never see end-of-file.
        close (in[0]);
        close (out[1]);
        close (err[1]);

        if (pid < 0)
        {
            close (in[1]);
            close (out[0]);
            close (err[0]);
            return result;
        }

        // The tool may stop reading early (a refused header), so its
        // standard input is written without blocking, alongside the reads.
        signal (SIGPIPE, SIG_IGN);
        // With SIGPIPE ignored, a write after the child has closed its input fails with an error
        // instead of killing the test process; put < 0 then closes inFd.
        fcntl (in[1], F_SETFL, O_NONBLOCK);
        size_t written = 0;
        int inFd = in[1];

        // With nothing to send, the pipe is closed at once so the child sees end-of-file on its
        // first read.
        if (standardInput.empty())
        {
            close (inFd);
            inFd = -1;
        }

        const auto deadline = std::chrono::steady_clock::now()
                              + std::chrono::milliseconds ((long long) (timeoutSeconds * 1000.0));
        bool outOpen = true, errOpen = true;

        while (outOpen || errOpen)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - std::chrono::steady_clock::now()).count();

            // A timed-out run keeps exitCode at -1, because the WIFEXITED check below is skipped.
            if (left <= 0)
            {
                result.timedOut = true;
                kill (pid, SIGKILL);
                break;
            }

            pollfd fds[3] = { { out[0], POLLIN, 0 }, { err[0], POLLIN, 0 }, { inFd, POLLOUT, 0 } };
            // The write end is polled only while it is open, because the count drops from 3 to 2.
            // The wait is capped at 1000 ms so the deadline is checked again at least once a
            // second.
            const int n = poll (fds, inFd >= 0 ? 3 : 2, (int) std::min<long long> (left, 1000));

            if (n < 0 && errno != EINTR)
                break;

            char buffer[65536];

            for (int i = 0; i < 2; ++i)
            {
                bool& open = (i == 0 ? outOpen : errOpen);

                // POLLHUP is included so that end-of-file is read: read returns 0 and the stream
                // is marked closed.
                if (open && (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                {
                    const auto got = ::read (fds[i].fd, buffer, sizeof (buffer));

                    if (got > 0)
                        (i == 0 ? result.standardOutput : result.standardError).append (buffer, (size_t) got);
                    else
                        open = false;
                }
            }

            if (inFd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0)
            {
                const auto put = ::write (inFd, standardInput.data() + written, standardInput.size() - written);

                if (put > 0)
                    written += (size_t) put;

                // The pipe is closed on a write error or once every byte has been sent, which
                // gives the child end-of-file.
                if (put < 0 || written == standardInput.size())
                {
                    close (inFd);
                    inFd = -1;
                }
            }
        }

        if (inFd >= 0)
            close (inFd);

        close (out[0]);
        close (err[0]);

        int status = 0;
        // This blocks until the child exits; after SIGKILL it reaps the killed process.
        waitpid (pid, &status, 0);

        // Only a normal exit sets the code; death by a signal leaves -1.
        if (! result.timedOut && WIFEXITED (status))
            result.exitCode = WEXITSTATUS (status);

        return result;
    }

    Result run (const std::vector<std::string>& arguments, const std::string& standardInput, double timeoutSeconds)
    {
        return start (arguments, standardInput, {}, timeoutSeconds);
    }

    Result runReading (const std::vector<std::string>& arguments, const std::string& inputPath, double timeoutSeconds)
    {
        return start (arguments, {}, inputPath, timeoutSeconds);
    }
}
