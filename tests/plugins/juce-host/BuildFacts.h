#pragma once

#include <juce_graphics/juce_graphics.h>

/** The files the build writes for its tests, read as the test scripts read
    them: identity.json (who the plugin says it is) and display-geometry.json
    (where the editor draws what, in which colour).
*/
namespace BuildFacts
{
    /** The object a JSON file holds; a void var when the file is missing or
        holds no JSON object, with the reason in error.
    */
    inline juce::var read (const juce::String& path, juce::String& error)
    {
        const juce::File file (path);

        if (! file.existsAsFile())
        {
            error = path + " does not exist";
            return {};
        }

        juce::var parsed;
        const auto result = juce::JSON::parse (file.loadFileAsString(), parsed);

        if (result.failed() || ! parsed.isObject())
        {
            error = path + " holds no JSON object: " + result.getErrorMessage();
            return {};
        }

        return parsed;
    }

    /** A point written as [x, y]. */
    inline juce::Point<int> point (const juce::var& xy)
    {
        return { (int) xy[0], (int) xy[1] };
    }

    /** A colour written as JUCE's "AARRGGBB". */
    inline juce::Colour colour (const juce::var& text)
    {
        return juce::Colour::fromString (text.toString());
    }
}
