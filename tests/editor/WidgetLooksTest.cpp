// The unit button and the caption as the display model draws them, against
// the TextButton and the Label that JUCE's default look draws in the editor,
// pixel for pixel.

#include "EditorStateProbe.h"
#include "EditorTestSupport.h"
#include "SceneReplay.h"

#include "QuillmarkAudioProcessor.h"

namespace
{
    /** How many pixels differ between the component as JUCE draws it and
        the scene as the model draws it, both at a scale.
    */
    int pixelsDifferingFromJuce (juce::Component& component, const DisplayScene::Operations& scene, float scale)
    {
        const auto drawnByJuce = component.createComponentSnapshot (component.getLocalBounds(), true, scale);

        juce::Image drawnByModel (juce::Image::ARGB, drawnByJuce.getWidth(), drawnByJuce.getHeight(), true,
                                  juce::SoftwareImageType());
        {
            juce::Graphics g (drawnByModel);
            g.addTransform (juce::AffineTransform::scale (scale));
            SceneReplay::replay (g, scene);
        }

        int count = 0;
        for (int y = 0; y < drawnByJuce.getHeight(); ++y)
            for (int x = 0; x < drawnByJuce.getWidth(); ++x)
                count += drawnByJuce.getPixelAt (x, y) != drawnByModel.getPixelAt (x, y) ? 1 : 0;
        return count;
    }

    constexpr float scales[] { 1.0f, 2.0f };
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

    for (const auto& c : cases)
    {
        if (c.showHz != (button.getButtonText() == "Hz"))
            button.onClick();
        ASSERT_EQ (button.getButtonText(), DisplayModel::unitText (c.showHz));

        button.setState (c.state);
        const auto over = c.state == juce::Button::buttonOver, down = c.state == juce::Button::buttonDown;
        const auto scene = DisplayScene::unitButton (width, height, DisplayModel::unitText (c.showHz), over, down, false);

        for (const auto scale : scales)
            EXPECT_EQ (pixelsDifferingFromJuce (button, scene, scale), 0)
                << button.getButtonText() << ", state " << (int) c.state << ", scale " << scale;

        // The looks differ from each other, so the comparison can tell them apart.
        const auto normal = DisplayScene::unitButton (width, height, DisplayModel::unitText (c.showHz), false, false, false);
        if (over || down)
        {
            EXPECT_GT (pixelsDifferingFromJuce (button, normal, 1.0f), 500) << "state " << (int) c.state;
        }
    }

    button.setState (juce::Button::buttonNormal);
}

TEST (ReferenceCaptionLook, ModelDrawsWhatTheLabelDraws)
{
    ORVANTA_REQUIRE_FONT();

    QuillmarkAudioProcessor processor;
    QuillmarkAudioProcessorEditor editor (processor);
    auto& label = EditorStateProbe::referenceLabel (editor);
    const auto scene = DisplayScene::referenceCaption (label.getWidth(), label.getHeight());

    for (const auto scale : scales)
        EXPECT_EQ (pixelsDifferingFromJuce (label, scene, scale), 0) << "scale " << scale;

    // The text is there to compare: an empty scene differs from it.
    EXPECT_GT (pixelsDifferingFromJuce (label, {}, 1.0f), 50);
}
