/*
 * Drives a ReferenceDragControl through direct mouse calls and setReference, then checks the value
 * it keeps, the callbacks it makes and the pixels it paints. The expected numbers follow one rule:
 * a whole-hertz reference from 410 to 480 that starts and resets at 440, and a drag moves it by a
 * quarter hertz for each pixel above the press point. RecordedControl records the
 * onReferenceChange calls. cyanPixelsPerCorner renders a sized control and counts the drag marks
 * around its value box.
 */
#include "EditorTestSupport.h"

#include "EditorPalette.h"
#include "ReferenceDragControl.h"

#include <cmath>
#include <limits>
#include <vector>

using EditorTestSupport::mouseEvent;

namespace
{
    /** A control at the size the editor gives it, with its callback recorded. */
    struct RecordedControl
    {
        RecordedControl()
        {
            control.setSize (82, 29);
            // The lambda captures this, so each RecordedControl is used where it was built, and
            // its calls start empty.
            control.onReferenceChange = [this] (float hz) { calls.push_back (hz); };
        }

        void press (float y)
        {
            // pressY is set before the event is built because at() uses it as the down position,
            // so the press and every later drag or release carry this press point.
            pressY = y;
            control.mouseDown (at (y));
        }
        void dragTo (float y) { control.mouseDrag (at (y)); }
        void release (float y) { control.mouseUp (at (y)); }

        juce::MouseEvent at (float y) { return mouseEvent (control, { 40.0f, y }, { 40.0f, pressY }); }

        ReferenceDragControl control;
        std::vector<float> calls;
        float pressY = 0.0f;
    };

    bool isCyan (juce::Colour c)
    {
        // The drag marks are the only cyan the control draws; the text is cream
        // and the box near-black.
        return c.getAlpha() > 80 && c.getGreen() > 110 && c.getBlue() > 110 && c.getRed() < 110;
    }

    /** How many cyan pixels lie in each 6 x 6 corner of the value box. */
    std::vector<int> cyanPixelsPerCorner (ReferenceDragControl& control)
    {
        const auto image = EditorTestSupport::render (control);
        // The box is placed at the right edge and centred vertically, with both clamped to 0 when
        // the control is smaller than the box. Each window starts one pixel outside a box corner
        // and spans 7 pixels.
        const auto x0 = juce::jmax (0, control.getWidth() - ReferenceDragControl::boxWidth);
        const auto y0 = juce::jmax (0, (control.getHeight() - ReferenceDragControl::boxHeight) / 2);
        const juce::Point<int> corners[] { { x0 - 1, y0 - 1 },
                                           { x0 + ReferenceDragControl::boxWidth - 5, y0 - 1 },
                                           { x0 - 1, y0 + ReferenceDragControl::boxHeight - 5 },
                                           { x0 + ReferenceDragControl::boxWidth - 5, y0 + ReferenceDragControl::boxHeight - 5 } };
        std::vector<int> counts;

        for (auto corner : corners)
        {
            int count = 0;

            // Pixels outside the image are skipped, which matters when the box is clamped to 0 and
            // a window starts at -1.
            for (int y = corner.y; y < corner.y + 7; ++y)
                for (int x = corner.x; x < corner.x + 7; ++x)
                    if (image.getBounds().contains (x, y) && isCyan (image.getPixelAt (x, y)))
                        ++count;

            counts.push_back (count);
        }

        return counts;
    }
}

//==============================================================================
TEST (ReferenceDragControl, StartsAt440WithoutMarks)
{
    for (auto size : { juce::Point<int> (82, 29), juce::Point<int> (200, 60), juce::Point<int> (30, 10) })
    {
        ReferenceDragControl control;
        control.setSize (size.x, size.y);

        EXPECT_EQ (control.getReference(), 440.0f);
        EXPECT_EQ (cyanPixelsPerCorner (control), (std::vector<int> { 0, 0, 0, 0 })) << size.toString();
    }
}

TEST (ReferenceDragControl, AnnouncesItselfAndShowsAVerticalDragCursor)
{
    ReferenceDragControl control;

    EXPECT_EQ (control.getTitle(), "Reference frequency");
    EXPECT_EQ (control.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::UpDownResizeCursor));
}

TEST (ReferenceDragControl, SetReferenceClampsAndRoundsWithoutCallingBack)
{
    struct Case
    {
        float offered;
        float shown;
    };
    // Values are clamped to 410..480 and rounded to whole hertz. The ties go to the even
    // neighbour: 440.5 gives 440 and 441.5 gives 442. No case may reach onReferenceChange.
    const Case cases[] { { 500.0f, 480.0f }, { 0.0f, 410.0f }, { 432.3f, 432.0f }, { 440.5f, 440.0f }, { 441.5f, 442.0f }, { 409.6f, 410.0f }, { -std::numeric_limits<float>::infinity(), 410.0f }, { std::numeric_limits<float>::infinity(), 480.0f },
                         // Not a number has no nearest whole hertz; the default is the sound answer.
                         { std::numeric_limits<float>::quiet_NaN(), 440.0f } };

    for (const auto& c : cases)
    {
        RecordedControl r;
        r.control.setReference (c.offered);

        EXPECT_EQ (r.control.getReference(), c.shown) << "offered " << c.offered;
        EXPECT_TRUE (r.calls.empty()) << "offered " << c.offered;
    }
}

TEST (ReferenceDragControl, DragsFromThePressByAQuarterHertzPerPixel)
{
    // Pixels moved up from the press (negative: down), and the value shown.
    struct Case
    {
        float pixelsUp;
        float shown;
    };
    // Each case is a fresh drag from 440. 40 px up is 40 x 0.25 = 10 Hz, giving 450. 400 px would
    // give 540, which clamps to 480. 3 px gives 440.75, shown as 441. 2 px and 6 px land on the
    // ties 440.5 and 441.5.
    const Case cases[] { { 40.0f, 450.0f }, { 400.0f, 480.0f }, { -400.0f, 410.0f }, { 0.0f, 440.0f }, { 2.0f, 440.0f }, { 3.0f, 441.0f }, { 6.0f, 442.0f }, { -6.0f, 438.0f }, { 1.0f, 440.0f }, { -3.0f, 439.0f } };

    for (const auto& c : cases)
    {
        RecordedControl r;
        r.press (14.0f);
        r.dragTo (14.0f - c.pixelsUp);

        EXPECT_EQ (r.control.getReference(), c.shown) << c.pixelsUp << " px up";
        ASSERT_EQ (r.calls.size(), 1u) << c.pixelsUp << " px up";
        EXPECT_EQ (r.calls.front(), c.shown) << c.pixelsUp << " px up";
    }
}

TEST (ReferenceDragControl, ClampingDoesNotAccumulateOverADrag)
{
    RecordedControl r;
    r.press (14.0f);

    // With the press at 14, -386 is 400 px up (540, clamped to 480) and 414 is 400 px down (340,
    // clamped to 410). Moving back to 14 gives 440 and 26 gives 437. This only holds if each value
    // comes from the press point and the value at the press, not from the last clamped value.
    const float path[] { -386.0f, 414.0f, 14.0f, -26.0f, 414.0f, 26.0f };
    const float expected[] { 480.0f, 410.0f, 440.0f, 450.0f, 410.0f, 437.0f };

    for (size_t i = 0; i < std::size (path); ++i)
    {
        r.dragTo (path[i]);
        EXPECT_EQ (r.control.getReference(), expected[i]) << "at y " << path[i];
    }

    EXPECT_EQ (r.calls, std::vector<float> (std::begin (expected), std::end (expected)));
}

TEST (ReferenceDragControl, EveryDragEventCallsBackOncePressAndReleaseNever)
{
    RecordedControl r;
    r.control.setReference (470.0f);

    r.press (10.0f);
    EXPECT_TRUE (r.calls.empty());

    // Less than the 2 px that can change the value: still one call per event.
    r.dragTo (9.0f);
    r.dragTo (9.0f);
    // 9 is 1 px up (470.25, shown as 470) and 6 is 4 px up (471). The repeated 9 calls back with
    // an unchanged value.
    r.dragTo (6.0f);
    r.release (6.0f);

    EXPECT_EQ (r.calls, (std::vector<float> { 470.0f, 470.0f, 471.0f }));

    // A second drag starts from the value left by the first.
    r.press (20.0f);
    r.release (20.0f);
    EXPECT_EQ (r.calls.size(), 3u);

    r.press (20.0f);
    // 40 px down from the new press is -10 Hz from the 471 left by the first drag, so 461.
    r.dragTo (60.0f);
    EXPECT_EQ (r.calls.back(), 461.0f);
}

TEST (ReferenceDragControl, DoubleClickResetsTo440WithOneCallback)
{
    // 440 is included, so a reset that changes nothing is still announced once.
    for (auto start : { 410.0f, 440.0f, 473.0f })
    {
        RecordedControl r;
        r.control.setReference (start);
        r.control.mouseDoubleClick (mouseEvent (r.control, { 40.0f, 14.0f }, { 40.0f, 14.0f }, 2));

        EXPECT_EQ (r.control.getReference(), 440.0f);
        EXPECT_EQ (r.calls, std::vector<float> { 440.0f }) << "from " << start;
    }
}

TEST (ReferenceDragControl, WorksWithoutACallback)
{
    ReferenceDragControl control;
    control.setSize (82, 29);

    // With no onReferenceChange set, the value must still move: 40 px up gives 450.
    control.mouseDown (mouseEvent (control, { 40.0f, 14.0f }, { 40.0f, 14.0f }));
    control.mouseDrag (mouseEvent (control, { 40.0f, -26.0f }, { 40.0f, 14.0f }));
    control.mouseUp (mouseEvent (control, { 40.0f, -26.0f }, { 40.0f, 14.0f }));
    EXPECT_EQ (control.getReference(), 450.0f);

    control.mouseDoubleClick (mouseEvent (control, { 40.0f, 14.0f }, { 40.0f, 14.0f }, 2));
    EXPECT_EQ (control.getReference(), 440.0f);
}

//==============================================================================
TEST (ReferenceDragControl, CornerMarksShowFromPressToRelease)
{
    RecordedControl r;
    const std::vector<int> none { 0, 0, 0, 0 };

    ASSERT_EQ (cyanPixelsPerCorner (r.control), none);

    // Pressed but not moved: the marks show already.
    r.press (14.0f);
    for (auto count : cyanPixelsPerCorner (r.control))
        EXPECT_GE (count, 5);

    r.dragTo (-26.0f);
    for (auto count : cyanPixelsPerCorner (r.control))
        EXPECT_GE (count, 5);

    // Release must clear all four windows. During the press each window needs at least 5 cyan
    // pixels to count as a mark.
    r.release (-26.0f);
    EXPECT_EQ (cyanPixelsPerCorner (r.control), none);
}

TEST (ReferenceDragControl, BoxSitsAgainstTheRightEdgeCentredVertically)
{
    struct Case
    {
        int width, height, x0, y0;
    };
    // Each expected origin is (width - boxWidth, (height - boxHeight) / 2) in integers, clamped at
    // 0. The cases fit a 72 by 22 box: 82 - 72 = 10 and (29 - 22) / 2 = 3. 72 x 22 and 50 x 10
    // leave no room, so the box sits at the origin.
    const Case cases[] { { 82, 29, 10, 3 }, { 72, 22, 0, 0 }, { 100, 50, 28, 14 }, { 50, 10, 0, 0 } };

    for (const auto& c : cases)
    {
        ReferenceDragControl control;
        control.setSize (c.width, c.height);
        const auto image = EditorTestSupport::render (control);
        const auto where = juce::String (c.width) + " x " + juce::String (c.height);

        // Inside the box, clear of its rounded corners and of the text.
        EXPECT_EQ (image.getPixelAt (c.x0 + 3, c.y0 + 8), EditorPalette::controlFaceColour) << where;

        // Left of the box nothing is drawn.
        if (c.x0 > 1)
        {
            // The check runs only where two pixels of margin exist, since x0 - 2 would fall off
            // the image.
            EXPECT_EQ (image.getPixelAt (c.x0 - 2, c.y0 + 8).getAlpha(), 0) << where;
        }

        // Above the box nothing is drawn.
        if (c.y0 > 1)
        {
            EXPECT_EQ (image.getPixelAt (c.x0 + 30, c.y0 - 2).getAlpha(), 0) << where;
        }
    }
}
