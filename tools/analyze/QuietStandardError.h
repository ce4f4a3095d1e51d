#pragma once

#include <juce_core/juce_core.h>

/** While it lives, what is written to standard error goes to /dev/null.

    Held around the calls into libsndfile: libmpg123 warns of damaged frames
    on standard error unless asked to keep quiet, which libsndfile does not
    ask, while the tool's standard error carries one line of its own at most.
*/
class QuietStandardError
{
public:
    QuietStandardError();
    ~QuietStandardError();

private:
    const int saved;

    JUCE_DECLARE_NON_COPYABLE (QuietStandardError)
};
