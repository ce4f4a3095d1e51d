#pragma once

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

    QuietStandardError (const QuietStandardError&) = delete;
    QuietStandardError& operator= (const QuietStandardError&) = delete;

private:
    const int saved;
};
