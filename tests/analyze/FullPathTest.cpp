/*
 * Pins how FullPath::of turns a path into an absolute one without touching the files it names. The
 * fixture makes a fresh directory under /tmp with a work directory inside it, moves there and sets
 * HOME, so relative paths, .. and ~ resolve to known places. It puts the old working directory and
 * HOME back afterwards. One test covers dot segments, repeated slashes, the root and ~; the other
 * covers where the home directory comes from.
 */
#include "analyze/FullPath.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <optional>
#include <sys/stat.h>
#include <pwd.h>
#include <string>
#include <unistd.h>

namespace
{
    /** Runs a case in a working directory two levels below /tmp, with
        $HOME set; both come back after.
    */
    class FullPathTest : public ::testing::Test
    {
    protected:
        // top is the made directory and cwd its work child, so .. from the working directory
        // resolves to top.
        std::string top, cwd;

        void SetUp() override
        {
            char made[] = "/tmp/orvanta-full-path-XXXXXX";
            ASSERT_NE (mkdtemp (made), nullptr);
            top = made;
            cwd = top + "/work";
            // Only the work directory is created; the files and sub directories named in the cases
            // never exist.
            ASSERT_EQ (mkdir (cwd.c_str(), 0700), 0);

            char here[PATH_MAX];
            ASSERT_NE (getcwd (here, sizeof (here)), nullptr);
            previousDirectory = here;
            ASSERT_EQ (chdir (cwd.c_str()), 0);

            if (const char* home = std::getenv ("HOME"))
                previousHome = home;

            // Need not exist, since resolution here is pure string work.
            setenv ("HOME", "/home/player", 1);
        }

        void TearDown() override
        {
            if (! previousDirectory.empty())
                EXPECT_EQ (chdir (previousDirectory.c_str()), 0);

            // The optional tells an unset HOME from an empty one, so the first state can be
            // restored exactly.
            if (previousHome)
                setenv ("HOME", previousHome->c_str(), 1);
            else
                unsetenv ("HOME");

            // Both directories are left empty by the tests, so removing them child first succeeds.
            rmdir (cwd.c_str());
            rmdir (top.c_str());
        }

    private:
        std::string previousDirectory;
        std::optional<std::string> previousHome;
    };
}

TEST_F (FullPathTest, APathResolvesAsTheToolHasAlwaysNamedIt)
{
    const struct
    {
        // Extra .. segments stop at the root, a trailing slash is dropped, ... and .hidden are
        // ordinary names, ~ with an unknown user stays literal, and spaces, raw bytes and
        // backslashes pass through unchanged.
        std::string path, full;
    } cases[] {
        { "take.wav", cwd + "/take.wav" },
        { "./take.wav", cwd + "/take.wav" },
        { ".//./take.wav", cwd + "/take.wav" },
        { "../take.wav", top + "/take.wav" },
        { "../../../../../../../../take.wav", "/take.wav" },
        { "sub/../take.wav", cwd + "/take.wav" },
        { "sub/./take.wav", cwd + "/sub/take.wav" },
        { "sub//take.wav/", cwd + "/sub/take.wav" },
        { ".hidden", cwd + "/.hidden" },
        { "...", cwd + "/..." },
        { "a/.../b", cwd + "/a/.../b" },
        { ".", cwd },
        { "..", top },
        { "/", "/" },
        { "///a//b/", "/a/b" },
        { "/a/b/../../c", "/c" },
        { "/x/./", "/x" },
        // Two slashes at the start are kept, as for a network path.
        { "//server/take.wav", "//server/take.wav" },
        // A ".." straight after the root takes the root away with it.
        { "/../x", cwd + "/x" },
        { "~", "/home/player" },
        { "~/", "/home/player" },
        { "~/takes/../a.wav", "/home/player/a.wav" },
        { "~no-such-user-here/a.wav", "~no-such-user-here/a.wav" },
        { "sp ace/\xff\xfe.wav", cwd + "/sp ace/\xff\xfe.wav" },
        { "back\\slash", cwd + "/back\\slash" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (FullPath::of (c.path), c.full) << c.path;
}

TEST_F (FullPathTest, HomeComesFromTheEnvironmentOrElseThePasswordDatabase)
{
    // A trailing slash on HOME is dropped before joining.
    setenv ("HOME", "/home/player/", 1);
    EXPECT_EQ (FullPath::of ("~/a.wav"), "/home/player/a.wav");

    setenv ("HOME", "relative/home", 1);
    // A relative HOME is itself resolved against the working directory.
    EXPECT_EQ (FullPath::of ("~/a.wav"), cwd + "/relative/home/a.wav");

    // A home that names itself ends rather than calling itself for ever.
    setenv ("HOME", "~/again", 1);
    EXPECT_EQ (FullPath::of ("~/a.wav"), "~/again/a.wav");

    unsetenv ("HOME");
    // With HOME unset, the current user's password entry supplies the home; each check is skipped
    // if the entry is missing.
    if (const auto* user = getpwuid (getuid()))
        EXPECT_EQ (FullPath::of ("~"), FullPath::of (user->pw_dir));

    if (const auto* root = getpwnam ("root"))
        EXPECT_EQ (FullPath::of ("~root/a.wav"), std::string (root->pw_dir) + "/a.wav");
}
