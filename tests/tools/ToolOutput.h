#pragma once

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

/** The tool's CSV output, parsed strictly: a line that is not well formed
    makes the whole output invalid.
*/
namespace ToolOutput
{
    struct Analysis
    {
        long long sample = 0;
        bool hasPitch = false;
        int noteNumber = -1;
        double cents = 0.0;
        double frequencyHz = 0.0;
    };

    struct Note
    {
        double start = 0.0, end = 0.0;
        std::string name;
        double cents = 0.0, spread = 0.0;
    };

    inline std::vector<std::string> split (const std::string& text, char separator)
    {
        std::vector<std::string> parts;
        std::string part;
        std::istringstream stream (text);

        while (std::getline (stream, part, separator))
            parts.push_back (part);

        if (! text.empty() && text.back() == separator)
            parts.push_back ({});

        return parts;
    }

    inline bool parseInteger (const std::string& s, long long& value)
    {
        if (s.empty() || s.find_first_not_of ("-0123456789") != std::string::npos)
            return false;

        char* end = nullptr;
        value = std::strtoll (s.c_str(), &end, 10);
        return *end == '\0';
    }

    inline bool parseFinite (const std::string& s, double& value)
    {
        if (s.empty() || s.find_first_not_of ("+-.0123456789") != std::string::npos)
            return false;

        char* end = nullptr;
        value = std::strtod (s.c_str(), &end);
        return *end == '\0' && std::isfinite (value);
    }

    /** The lines after the header, or nothing (with the offending first line
        in `bad`) when the header is not the one given or the text does not
        end with a newline.
    */
    inline bool bodyLines (const std::string& text, const char* header, std::vector<std::string>& body, std::string& bad)
    {
        auto lines = split (text, '\n');

        if (lines.empty() || lines[0] != header || text.back() != '\n')
        {
            bad = lines.empty() ? "(nothing)" : lines[0];
            return false;
        }

        lines.pop_back(); // the empty part after the last newline
        body.assign (lines.begin() + 1, lines.end());
        return true;
    }

    /** Parses the per-analysis CSV. Returns false, with the line in `bad`,
        for anything but the header line followed by well-formed lines whose
        numbers are finite and whose unpitched fields are empty.
    */
    inline bool parseAnalyses (const std::string& text, std::vector<Analysis>& analyses, std::string& bad)
    {
        std::vector<std::string> lines;

        if (! bodyLines (text, "sample,hasPitch,noteNumber,cents,frequencyHz", lines, bad))
            return false;

        for (const auto& line : lines)
        {
            const auto fields = split (line, ',');
            Analysis a;
            long long pitch = 0, note = 0;
            bad = line;

            if (fields.size() != 5 || ! parseInteger (fields[0], a.sample) || ! parseInteger (fields[1], pitch)
                || ! parseInteger (fields[2], note) || (pitch != 0 && pitch != 1))
                return false;

            a.hasPitch = pitch == 1;
            a.noteNumber = (int) note;

            if (a.hasPitch)
            {
                if (! parseFinite (fields[3], a.cents) || ! parseFinite (fields[4], a.frequencyHz)
                    || note < 0 || note > 200 || std::abs (a.cents) > 50.0 || a.frequencyHz <= 0.0)
                    return false;
            }
            else if (! fields[3].empty() || ! fields[4].empty() || note != -1)
            {
                return false;
            }

            analyses.push_back (a);
        }

        bad.clear();
        return true;
    }

    inline bool parseNotes (const std::string& text, std::vector<Note>& notes, std::string& bad)
    {
        std::vector<std::string> lines;

        if (! bodyLines (text, "start,end,note,cents,spread", lines, bad))
            return false;

        for (const auto& line : lines)
        {
            const auto fields = split (line, ',');
            Note n;
            bad = line;

            if (fields.size() != 5 || ! parseFinite (fields[0], n.start) || ! parseFinite (fields[1], n.end)
                || ! parseFinite (fields[3], n.cents) || ! parseFinite (fields[4], n.spread) || n.end < n.start)
                return false;

            n.name = fields[2];
            notes.push_back (n);
        }

        bad.clear();
        return true;
    }
}
