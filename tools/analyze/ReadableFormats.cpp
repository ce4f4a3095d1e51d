/*
 * Holds a table of the container and coding pairs read through libsndfile. From it, the code
 * answers three questions: which pairs this build of libsndfile has, why an opened format is
 * refused, and whether its length comes from the file. find matches a libsndfile format word
 * against the table by its type and subtype masks. list filters the table through libsndfile's own
 * format lists, while describeUnread and declaresLength both start from find.
 */
#include "ReadableFormats.h"

#include "ToolText.h"

#include <algorithm>
#include <sndfile.h>
#include <vector>

namespace
{
    // These are the integer and float codings accepted by the WAV, AIFF, W64 and FLAC entries; CAF
    // also accepts them, alongside ALAC.
    bool isPcm (int subtype)
    {
        switch (subtype)
        {
            case SF_FORMAT_PCM_S8:
            case SF_FORMAT_PCM_U8:
            case SF_FORMAT_PCM_16:
            case SF_FORMAT_PCM_24:
            case SF_FORMAT_PCM_32:
            case SF_FORMAT_FLOAT:
            case SF_FORMAT_DOUBLE: return true;
            default: return false;
        }
    }

    bool isPcmOrAlac (int subtype)
    {
        return isPcm (subtype) || subtype == SF_FORMAT_ALAC_16 || subtype == SF_FORMAT_ALAC_20
               || subtype == SF_FORMAT_ALAC_24 || subtype == SF_FORMAT_ALAC_32;
    }

    struct ReadableFormat
    {
        const char* name;
        int container;
        bool (*decodes) (int subtype);
        bool declaresLength;
    };

    // In the order messages list them.
    const ReadableFormat table[] {
        { "WAV", SF_FORMAT_WAV, isPcm, true },
        { "WAV", SF_FORMAT_WAVEX, isPcm, true },
        { "WAV", SF_FORMAT_RF64, isPcm, true },
        { "AIFF", SF_FORMAT_AIFF, isPcm, true },
        { "W64", SF_FORMAT_W64, isPcm, true },
        { "CAF", SF_FORMAT_CAF, isPcmOrAlac, true },
        { "FLAC", SF_FORMAT_FLAC, isPcm, true },
        { "Ogg Vorbis", SF_FORMAT_OGG, [] (int s) { return s == SF_FORMAT_VORBIS; }, true },
        { "Opus", SF_FORMAT_OGG, [] (int s) { return s == SF_FORMAT_OPUS; }, true },
        // Without a frame count in the stream, libsndfile reckons an MP3's
        // length from its size and bit rate.
        { "MP3", SF_FORMAT_MPEG, [] (int s) { return s == SF_FORMAT_MPEG_LAYER_III; }, false },
    };

    // The first entry matches whose container equals the type bits and whose predicate takes the
    // subtype bits. The two Ogg entries share a container, so only the subtype tells Vorbis from
    // Opus.
    const ReadableFormat* find (int format)
    {
        for (const auto& f : table)
            if ((format & SF_FORMAT_TYPEMASK) == f.container && f.decodes (format & SF_FORMAT_SUBMASK))
                return &f;

        return nullptr;
    }

    /** True when one of libsndfile's own format lists holds a match. */
    template <typename Predicate>
    bool libsndfileLists (int countCommand, int infoCommand, Predicate matches)
    {
        int count = 0;
        sf_command (nullptr, countCommand, &count, sizeof (count));

        for (int i = 0; i < count; ++i)
        {
            SF_FORMAT_INFO info {};
            info.format = i;

            // Each index below the count is asked for its entry, and an entry libsndfile fails to
            // give is passed over.
            if (sf_command (nullptr, infoCommand, &info, sizeof (info)) == 0 && matches (info.format))
                return true;
        }

        return false;
    }

    bool isBuiltIn (const ReadableFormat& f)
    {
        // The subtype list is searched for any coding the predicate takes, not one tied to this
        // container. This is what shows whether the build has MP3 or Opus.
        return libsndfileLists (SFC_GET_FORMAT_MAJOR_COUNT, SFC_GET_FORMAT_MAJOR, [&] (int m) { return m == f.container; })
               && libsndfileLists (SFC_GET_FORMAT_SUBTYPE_COUNT, SFC_GET_FORMAT_SUBTYPE, f.decodes);
    }

    /** libsndfile's name for a container or a coding, such as "AU (Sun/NeXT)". */
    std::string nameOf (int format)
    {
        SF_FORMAT_INFO info {};
        info.format = format;

        // A failed lookup, or an entry with no name, falls back to the number in hex.
        if (sf_command (nullptr, SFC_GET_FORMAT_INFO, &info, sizeof (info)) != 0 || info.name == nullptr)
            return "format 0x" + ToolText::hex ((std::uint32_t) format);

        return ToolText::latin1 (info.name);
    }
}

namespace ReadableFormats
{
    std::string list()
    {
        std::vector<std::string> names;

        // Entries keep table order and each name appears once, so the three WAV entries give one
        // WAV.
        for (const auto& f : table)
            if (isBuiltIn (f) && std::find (names.begin(), names.end(), f.name) == names.end())
                names.push_back (f.name);

        std::string joined;

        for (const auto& name : names)
            joined += (joined.empty() ? "" : ", ") + name;

        return joined;
    }

    std::string describeUnread (int format)
    {
        if (find (format) != nullptr)
            return {};

        const auto container = format & SF_FORMAT_TYPEMASK;

        // A container in the table with an unlisted coding is named together with that coding. Any
        // other container is refused by its own name alone.
        for (const auto& f : table)
            if (f.container == container)
                return nameOf (container) + " in " + nameOf (format & SF_FORMAT_SUBMASK)
                       + ", a coding this tool does not read; it reads " + list();

        return nameOf (container) + " is not a format this tool reads; it reads " + list();
    }

    bool declaresLength (int format)
    {
        const auto* f = find (format);
        // A format outside the table counts as declaring no length.
        return f != nullptr && f->declaresLength;
    }
}
