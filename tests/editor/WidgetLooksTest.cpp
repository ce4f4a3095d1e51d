// The unit button and the caption as the display model draws them, against
// the TextButton and the Label that JUCE's default look draws in the editor,
// pixel for pixel.

#include "EditorStateProbe.h"
#include "EditorTestSupport.h"
#include "SceneReplay.h"

#include "QuillmarkAudioProcessor.h"

namespace
{
    juce::Image replayed (const DisplayScene::Operations& operations, int width, int height)
    {
        juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        SceneReplay::replay (g, operations);
        return image;
    }

    int differingPixels (const juce::Image& a, const juce::Image& b)
    {
        int count = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return count;
    }
}

TEST (UnitButtonLook, ModelDrawsWhatTheTextButtonDraws)
{
    ORVANTA_REQUIRE_FONT();

    QuillmarkAudioProcessor processor;
    QuillmarkAudioProcessorEditor editor (processor);
    auto& button = EditorStateProbe::unitButton (editor);
    const auto width = button.getWidth(), height = button.getHeight();
    ASSERT_EQ (width, 42);
    ASSERT_EQ (height, 29);

    struct Case
    {
        juce::Button::ButtonState state;
        bool showHz;
    };
    const Case cases[] { { juce::Button::buttonNormal, false }, { juce::Button::buttonOver, false }, { juce::Button::buttonDown, false }, { juce::Button::buttonNormal, true }, { juce::Button::buttonOver, true }, { juce::Button::buttonDown, true } };

    juce::Image normal;

    for (const auto& c : cases)
    {
        if (c.showHz != (button.getButtonText() == "Hz"))
            button.onClick();
        ASSERT_EQ (button.getButtonText(), DisplayModel::unitText (c.showHz));

        button.setState (c.state);
        const auto what = button.getButtonText() + ", state " + juce::String ((int) c.state);

        const auto drawnByJuce = button.createComponentSnapshot (button.getLocalBounds(), true, 1.0f);
        const auto drawnByModel = replayed (DisplayScene::unitButton (width, height, DisplayModel::unitText (c.showHz),
                                                                      c.state == juce::Button::buttonOver,
                                                                      c.state == juce::Button::buttonDown, false),
                                            width, height);

        ASSERT_EQ (drawnByJuce.getBounds(), drawnByModel.getBounds()) << what;
        EXPECT_EQ (differingPixels (drawnByJuce, drawnByModel), 0) << what;

        // The looks differ from each other where the face is, so the comparison can tell them apart.
        if (c.state == juce::Button::buttonNormal)
            normal = drawnByModel;
        else
            EXPECT_NE (drawnByModel.getPixelAt (width / 2, 3), normal.getPixelAt (width / 2, 3)) << what;
    }

    button.setState (juce::Button::buttonNormal);
}

TEST (ReferenceCaptionLook, ModelDrawsWhatTheLabelDraws)
{
    ORVANTA_REQUIRE_FONT();

    QuillmarkAudioProcessor processor;
    QuillmarkAudioProcessorEditor editor (processor);
    auto& label = EditorStateProbe::referenceLabel (editor);
    const auto width = label.getWidth(), height = label.getHeight();

    const auto drawnByJuce = label.createComponentSnapshot (label.getLocalBounds(), true, 1.0f);
    const auto drawnByModel = replayed (DisplayScene::referenceCaption (width, height), width, height);

    ASSERT_EQ (drawnByJuce.getBounds(), drawnByModel.getBounds());
    EXPECT_EQ (differingPixels (drawnByJuce, drawnByModel), 0);

    // The text is there to compare: its pixels are not all clear.
    EXPECT_GT (differingPixels (drawnByModel, replayed ({}, width, height)), 50);
}
