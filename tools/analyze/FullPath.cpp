/*
 * Turns a path argument into an absolute path, reading only the working directory, $HOME and the
 * user database. of hands the argument to below together with the working directory. below takes
 * leading "./" and "../" parts from that directory, and absolute removes dot parts, makes runs of
 * slashes one, expands the "~" forms and drops trailing slashes. absolute and below call each
 * other. workingDirectory and homeDirectory also pass their results through absolute, so
 * directories are in the same form as the paths built on them.
 */
#include "FullPath.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace
{
    bool startsWith (const std::string& text, const std::string& prefix)
    {
        return text.compare (0, prefix.size(), prefix) == 0;
    }

    std::string replaceAll (std::string text, const std::string& from, const std::string& to)
    {
        // The search goes on after the inserted text, so one pass turns "///" into "//". That is
        // why the caller repeats it.
        for (size_t at = 0; (at = text.find (from, at)) != std::string::npos; at += to.size())
            text.replace (at, from.size(), to);

        return text;
    }

    std::string withTrailingSlash (const std::string& path)
    {
        // Empty input gives "/", so a directory that has lost its last part joins as the root.
        return ! path.empty() && path.back() == '/' ? path : path + '/';
    }

    /** Takes out "." parts, and each ".." with the part before it where that
        part is not "..", among the parts after the first.
    */
    std::string withoutDotParts (const std::string& path)
    {
        if (path.find ("./") == std::string::npos)
            return path;

        std::vector<std::string> parts;

        for (size_t start = 0;;)
        {
            const auto slash = path.find ('/', start);
            // Splitting on '/' keeps empty parts, so a leading slash gives an empty first part.
            // The empty parts survive the join, and withSingleSlashes merges the slashes later.
            parts.push_back (path.substr (start, slash - start));

            if (slash == std::string::npos)
                break;

            start = slash + 1;
        }

        bool changed = false;

        for (size_t i = 1; i < parts.size(); ++i)
        {
            if (parts[i] == ".." && parts[i - 1] != "..")
            {
                changed = true;
                parts.erase (parts.begin() + (std::ptrdiff_t) i - 1, parts.begin() + (std::ptrdiff_t) i + 1);
                // After the pair is erased, i steps back two so that the loop's ++i checks the
                // part that slid into place. "x/a/b/../../c" first becomes x,a,..,c and then x,c,
                // which gives "x/c".
                i = i >= 2 ? i - 2 : 0;
            }
            else if (parts[i] == ".")
            {
                changed = true;
                parts.erase (parts.begin() + (std::ptrdiff_t) i--);
            }
        }

        if (! changed)
            return path;

        std::string joined;

        for (size_t i = 0; i < parts.size(); ++i)
            joined += (i > 0 ? "/" : "") + parts[i];

        return joined;
    }

    /** Runs of slashes made one; a start of exactly two is kept. */
    std::string withSingleSlashes (const std::string& path)
    {
        // Exactly two leading slashes are kept. "///a" is not matched, so it collapses to "/a".
        const bool network = startsWith (path, "//") && ! startsWith (path.substr (2), "/");
        auto single = network ? path.substr (2) : path;

        while (single.find ("//") != std::string::npos)
            single = replaceAll (single, "//", "/");

        return network ? "//" + single : single;
    }

    std::string absolute (const std::string& path);

    std::string workingDirectory()
    {
        std::vector<char> buffer (1024);

        // getcwd fails with ERANGE while the buffer is too small, so the buffer grows by 4096
        // bytes at a time. Any other failure gives an empty directory.
        while (getcwd (buffer.data(), buffer.size() - 1) == nullptr)
        {
            if (errno != ERANGE)
                return {};

            buffer.resize (buffer.size() + 4096);
        }

        return absolute (buffer.data());
    }

    std::string homeDirectory()
    {
        // A $HOME that itself starts with "~" would name itself for ever.
        if (const char* home = std::getenv ("HOME"))
            return home[0] == '~' ? std::string (home) : absolute (home);

        // Used only without $HOME. If there is no entry either, the home is empty, and "~/x"
        // becomes "/x".
        if (const auto* user = getpwuid (getuid()))
            return user->pw_dir[0] == '~' ? std::string (user->pw_dir) : absolute (user->pw_dir);

        return {};
    }

    /** The path below a directory, as given after it: leading "./" and
        "../" parts are taken from the directory first.
    */
    std::string below (std::string directory, const std::string& relative)
    {
        if (! relative.empty() && (relative[0] == '/' || relative[0] == '~'))
            return absolute (relative);

        size_t at = 0;

        // Each pass takes one leading "." or ".." part and the slashes after it. A name that only
        // starts with dots, such as ".hidden" or "..x", stops the loop and is kept.
        while (at < relative.size() && relative[at] == '.')
        {
            const auto second = at + 1 < relative.size() ? relative[at + 1] : '\0';

            if (second == '.')
            {
                const auto third = at + 2 < relative.size() ? relative[at + 2] : '\0';

                if (third != '/' && third != '\0')
                    break;

                if (const auto lastSlash = directory.rfind ('/'); lastSlash != std::string::npos)
                    directory.resize (lastSlash);

                at = std::min (at + 2, relative.size());
            }
            else if (second == '/' || second == '\0')
            {
                at = std::min (at + 1, relative.size());
            }
            else
            {
                break;
            }

            while (at < relative.size() && relative[at] == '/')
                ++at;
        }

        // With directory "/home/u" and "../../tmp/./f", both ".." parts remove a directory part,
        // giving "/tmp/./f", and absolute then makes it "/tmp/f".
        return absolute (withTrailingSlash (directory) + relative.substr (at));
    }

    std::string absolute (const std::string& given)
    {
        if (given.empty())
            return {};

        auto path = withSingleSlashes (withoutDotParts (given));

        if (path[0] == '~')
        {
            if (path.size() == 1 || path[1] == '/')
            {
                path = homeDirectory() + path.substr (1);
            }
            else
            {
                const auto slash = path.find ('/');
                // For "~name/rest" the name runs up to the first slash. An unknown name leaves the
                // path as it is, "~" included.
                const auto userName = path.substr (1, slash == std::string::npos ? std::string::npos : slash - 1);

                if (const auto* user = getpwnam (userName.c_str()))
                    path = withTrailingSlash (user->pw_dir) + (slash == std::string::npos ? "" : path.substr (slash + 1));
            }
        }
        else if (path[0] != '/')
        {
            return below (workingDirectory(), path);
        }

        while (path.size() > 1 && path.back() == '/')
            path.pop_back();

        return path;
    }
}

namespace FullPath
{
    std::string of (const std::string& path)
    {
        return below (workingDirectory(), path);
    }
}
