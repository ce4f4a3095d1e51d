#pragma once

#include <string>

/** The containers and codings orvanta-analyze reads through libsndfile.

    libsndfile decodes more than these; the rest are refused by name, so that
    a damaged file it happens to take for something exotic is not read as a
    recording.
*/
namespace ReadableFormats
{
    /** The formats this build reads, for messages: "WAV, AIFF, ...". MP3 and
        Opus are options of libsndfile's build, so its own lists are asked.
    */
    std::string list();

    /** Why a format that libsndfile opened (an SF_INFO format) is not read,
        naming its container and coding; empty when it is read.
    */
    std::string describeUnread (int format);

    /** False where libsndfile's length of a stream is reckoned rather than
        read from it, so that it is no claim of the file's.
    */
    bool declaresLength (int format);
}
