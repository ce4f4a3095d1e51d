// Renders the editor in the states a musician sees, fed by a real processor,
// and writes them as PNGs into the build folder's test-output/gallery for a
// person to look at, and at twice the size into gallery-x2, as a screen of
// twice the pixel density shows them. The in-tune render is the README's
// screenshot.

#include "EditorTestSupport.h"
#include "GalleryStates.h"

TEST (EditorGallery, WritesTheRenderedStates)
{
    ORVANTA_REQUIRE_FONT();

    for (const auto scale : { 1, 2 })
    {
        const auto folder = EditorTestSupport::outputFolder (scale == 1 ? "gallery" : "gallery-x2");

        for (const auto& shot : galleryShots())
        {
            GalleryTuner tuner;
            shot.setUp (tuner);

            EXPECT_EQ (EditorStateProbe::displayReading (tuner.editor).hasPitch, shot.live) << shot.fileName;

            const auto file = folder.getChildFile (shot.fileName);
            ASSERT_TRUE (EditorTestSupport::writePng (EditorTestSupport::render (tuner.editor, (float) scale), file))
                << file.getFullPathName();

            const auto readBack = juce::ImageFileFormat::loadFrom (file);
            EXPECT_EQ (readBack.getBounds(), juce::Rectangle<int> (0, 0, 440 * scale, 350 * scale)) << shot.fileName;
        }
    }
}
