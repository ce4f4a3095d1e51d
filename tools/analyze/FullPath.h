#pragma once

#include <string>

/** The absolute path a path argument names, as the tool opens it and names
    it in its messages.

    A relative path is taken from the working directory; "~" and "~/..."
    start at $HOME (or the user's entry in the password database) and
    "~name/..." at that user's home, where there is one. Runs of slashes
    become one and a trailing slash goes, except that a path that starts
    with exactly two slashes keeps them. "." parts go, and ".." takes away
    the part before it, where that part is not "..": both in the parts
    after the first and, for a relative path, where it starts.
*/
namespace FullPath
{
    std::string of (const std::string& path);
}
