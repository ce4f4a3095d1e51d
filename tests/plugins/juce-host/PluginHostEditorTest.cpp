// The plugin's editor, opened through JUCE's hosting code in a window of the
// host's own, as a DAW shows it, and probed on the X server's screen where
// display-geometry.json says, for the colours it gives.

#include "BuildFacts.h"
#include "PluginHostTestSupport.h"
#include "ScreenCapture.h"

namespace
{
    int colourDistance (juce::Colour a, juce::Colour b)
    {
        return juce::jmax (std::abs (a.getRed() - b.getRed()),
                           std::abs (a.getGreen() - b.getGreen()),
                           std::abs (a.getBlue() - b.getBlue()));
    }
}

//==============================================================================
class PluginHostEditor : public BuiltPluginTest
{};

// The host's editor window embeds the plugin's own; what the X server shows
// there is probed: the window and face colours, the centre well, the idle
// gauge curve along its length, and no tuning colour anywhere on the screen.
TEST_P (PluginHostEditor, OpensThroughTheHostAndDrawsTheGauge)
{
    juce::String error;
    const auto geometry = BuildFacts::read (ORVANTA_DISPLAY_GEOMETRY, error);
    ASSERT_TRUE (geometry.isObject()) << error;

    const int editorWidth = geometry["editor"]["width"];
    const int editorHeight = geometry["editor"]["height"];
    const auto probes = geometry["probes"];
    const auto palette = geometry["palette"];
    const auto lineColour = BuildFacts::colour (palette["idleLineColour"]);
    const auto& screenArea = geometry["screenArea"];
    const juce::Rectangle<int> screen (screenArea[0], screenArea[1], screenArea[2], screenArea[3]);
    ASSERT_FALSE (screen.isEmpty()) << "no screen area in " << ORVANTA_DISPLAY_GEOMETRY;

    juce::Array<juce::Point<int>> alongTheLine;
    if (const auto* points = geometry["gaugeLineAlong"].getArray())
        for (const auto& p : *points)
            alongTheLine.add (BuildFacts::point (p));
    ASSERT_FALSE (alongTheLine.isEmpty()) << "no gauge line points in " << ORVANTA_DISPLAY_GEOMETRY;

    auto instance = createPrepared (44100.0, 512);
    ASSERT_NE (instance, nullptr);

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::Image shot;
    juce::StringArray problems;

    // Through JUCE's LV2 host the embedded window now and then stays
    // unpainted (black) for good on an opening; closing and opening again
    // shows it. Up to three openings are made, and each is logged.
    for (int opening = 1; opening <= 3; ++opening)
    {
        editor.reset();
        editor.reset (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);

        editor->setTopLeftPosition (40, 40);
        editor->addToDesktop (0);
        editor->setVisible (true);

        const auto started = juce::Time::getMillisecondCounter();

        // The plugin's window is mapped and painted asynchronously; wait for it.
        while (juce::Time::getMillisecondCounter() - started < 8000)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

            if (editor->getWidth() != editorWidth || editor->getHeight() != editorHeight)
                continue;

            shot = ScreenCapture::grab (editor->getScreenBounds());
            problems.clear();

            if (! shot.isValid())
            {
                problems.add ("no capture of the screen");
                continue;
            }

            const auto expect = [&] (const char* probe, int tolerance, const char* what) {
                const auto p = BuildFacts::point (probes[probe]["point"]);
                const auto seen = shot.getPixelAt (p.x, p.y);

                if (colourDistance (seen, BuildFacts::colour (probes[probe]["colour"])) > tolerance)
                    problems.add (juce::String (what) + " at " + p.toString() + " is " + seen.toDisplayString (false));
            };

            expect ("background", 4, "window background");
            expect ("face", 4, "face");
            expect ("well", 4, "centre well");

            for (const auto p : alongTheLine)
            {
                int nearest = 255;

                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        nearest = juce::jmin (nearest, colourDistance (shot.getPixelAt (p.x + dx, p.y + dy), lineColour));

                if (nearest > 20)
                    problems.add ("no gauge line near " + p.toString());

                // Ten pixels below the line is the screen, not the line.
                if (colourDistance (shot.getPixelAt (p.x, p.y + 10), lineColour) <= 20)
                    problems.add ("the line colour spreads below " + p.toString());
            }

            int tuningPixels = 0;
            const juce::Colour tuningColours[] { BuildFacts::colour (palette["tuneGreen"]),
                                                 BuildFacts::colour (palette["tuneAmber"]),
                                                 BuildFacts::colour (palette["tuneRed"]) };

            for (int y = screen.getY(); y < screen.getBottom(); ++y)
                for (int x = screen.getX(); x < screen.getRight(); ++x)
                    for (auto colour : tuningColours)
                        if (colourDistance (shot.getPixelAt (x, y), colour) <= 40)
                            ++tuningPixels;

            if (tuningPixels != 0)
                problems.add (juce::String (tuningPixels) + " pixels of a tuning colour on an idle screen");

            if (problems.isEmpty())
                break;
        }

        std::cout << GetParam().formatName << " editor, opening " << opening << ": "
                  << (problems.isEmpty() ? "drawn after " : "not drawn in ")
                  << (juce::Time::getMillisecondCounter() - started) << " ms"
                  << (problems.isEmpty() ? juce::String() : " (" + problems[0] + ")") << "\n";

        if (problems.isEmpty())
            break;
    }

    EXPECT_EQ (editor->getWidth(), editorWidth);
    EXPECT_EQ (editor->getHeight(), editorHeight);
    EXPECT_TRUE (problems.isEmpty()) << problems.joinIntoString ("\n");

    if (shot.isValid())
    {
        const auto file = juce::File (ORVANTA_TEST_OUTPUT_DIR).getChildFile ("plugin-editor-" + GetParam().formatName + ".png");
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (shot, out);
    }

    editor.reset();
}

ORVANTA_INSTANTIATE_FOR_BUILT_PLUGINS (PluginHostEditor);
