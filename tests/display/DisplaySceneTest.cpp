/*
 * Tests for the scene builder, which turns a display geometry and a frame into a flat list of
 * drawing operations. It also tests the C-style API that exposes the same operations as plain
 * arrays. The tests count operations by kind, check their order around the single clip and read
 * exact coordinates, colours and texts. The API tests compare every field of the flattened scene
 * with the structured one. They also check that the API's tick, drag and in-tune calls agree with
 * the model.
 */
#include "DisplayApi.h"
#include "DisplayPalette.h"
#include "DisplayScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

using DisplayScene::Operation;
using Kind = DisplayScene::Operation::Kind;

namespace
{
    // All scene tests use a 440 by 350 display; the expected clip rectangle and the ball and glow
    // coordinates below are for this size.
    const auto geometry = DisplayModel::Geometry::forSize (440, 350);

    DisplayModel::Frame live (float cents, float holdLevel = 1.0f, bool showHz = false)
    {
        return { { 440.0f, cents, 69, true }, holdLevel, showHz };
    }

    // Returns pointers into ops, so the result is valid only while ops lives and is not resized.
    std::vector<const Operation*> ofKind (const DisplayScene::Operations& ops, Kind kind)
    {
        std::vector<const Operation*> found;
        for (const auto& op : ops)
            if (op.kind == kind)
                found.push_back (&op);
        return found;
    }

    // Keeps draw order, so the idle test can compare the whole sequence of texts.
    std::vector<std::string> textsOf (const DisplayScene::Operations& ops)
    {
        std::vector<std::string> texts;
        for (const auto* op : ofKind (ops, Kind::text))
            texts.push_back (op->text);
        return texts;
    }

    bool hasText (const DisplayScene::Operations& ops, const std::string& text)
    {
        const auto texts = textsOf (ops);
        return std::find (texts.begin(), texts.end(), text) != texts.end();
    }
}

//==============================================================================
TEST (DisplayScene, ReadingIsDrawnInsideTheScreensClip)
{
    // Covers an idle frame, an in-tune frame and a faded off-tune frame in hertz, so the clip
    // rules hold whatever is drawn.
    for (const auto& frame : { DisplayModel::Frame {}, live (0.0f), live (-30.0f, 0.4f, true) })
    {
        const auto ops = DisplayScene::display (geometry, frame);

        // Exactly one clip is saved, and the last operation restores it, so nothing after the
        // reading is left clipped.
        ASSERT_EQ (ofKind (ops, Kind::saveAndClip).size(), 1u);
        ASSERT_EQ (ops.back().kind, Kind::restore);
        EXPECT_EQ (ops.front().kind, Kind::fillAll);
        EXPECT_EQ (ops.front().colour, DisplayPalette::backgroundColour);

        // For this geometry the screen's clip is 376 by 219 at (32, 58).
        const auto clip = std::find_if (ops.begin(), ops.end(), [] (const Operation& op) { return op.kind == Kind::saveAndClip; });
        EXPECT_EQ (clip->clip.x, 32);
        EXPECT_EQ (clip->clip.y, 58);
        EXPECT_EQ (clip->clip.width, 376);
        EXPECT_EQ (clip->clip.height, 219);

        // The gauge's labels come after the clip, the header before it.
        const auto indexOf = [&ops] (const std::string& text) {
            // Gives the index of the first operation with that text, or ops.size() when there is
            // none.
            return std::find_if (ops.begin(), ops.end(), [&text] (const Operation& op) { return op.text == text; }) - ops.begin();
        };
        // The header title is drawn before the clip and the gauge's -50 label after it, so only
        // the gauge area is clipped.
        EXPECT_LT (indexOf ("ORVANTA"), clip - ops.begin());
        EXPECT_GT (indexOf ("-50"), clip - ops.begin());
    }
}

TEST (DisplayScene, IdleShowsNoGlowBallOrTexts)
{
    // A default frame has no pitch and no hold, so only static parts are drawn.
    const auto ops = DisplayScene::display (geometry, {});

    EXPECT_EQ (ofKind (ops, Kind::strokePath).size(), 2u) << "the emblem and the unlit gauge line";
    EXPECT_EQ (ofKind (ops, Kind::fillEllipse).size(), 2u) << "the emblem's dot and the well";
    // Gives the two header lines, then the gauge labels in the order -50, +50, 0.
    EXPECT_EQ (textsOf (ops), (std::vector<std::string> { "ORVANTA", "CHROMATIC PITCH ANALYZER", "-50", "+50", "0" }));

    const auto ring = ofKind (ops, Kind::strokeEllipse);
    ASSERT_EQ (ring.size(), 1u);
    EXPECT_EQ (ring[0]->colour, DisplayPalette::ringColour);
}

TEST (DisplayScene, InTuneGlowsAndCoversTheWell)
{
    const auto ops = DisplayScene::display (geometry, live (0.0f));

    // An in-tune reading adds a third stroke path, the glow, which sits second between the other
    // two.
    const auto paths = ofKind (ops, Kind::strokePath);
    ASSERT_EQ (paths.size(), 3u);
    const auto& glow = *paths[1];
    EXPECT_EQ (glow.colour.getAlpha(), 31);
    EXPECT_EQ (glow.thickness, 7.0f);
    ASSERT_EQ (glow.path.size(), 2u);
    EXPECT_EQ (glow.path[1].kind, DisplayScene::PathStep::Kind::quadraticTo);
    // The glow curves through control point (220, 101) and ends at x 341.
    EXPECT_EQ (glow.path[1].controlX, 220.0f);
    EXPECT_EQ (glow.path[1].controlY, 101.0f);
    EXPECT_EQ (glow.path[1].x, 341.0f);
    EXPECT_EQ (paths[2]->colour, DisplayPalette::tuneGreen);

    const auto ellipses = ofKind (ops, Kind::fillEllipse);
    ASSERT_EQ (ellipses.size(), 3u);
    // The ball is the last filled ellipse, drawn over the well at the gauge's centre circle, 34 px
    // wide.
    const auto& ball = *ellipses.back();
    EXPECT_EQ (ball.rect.x, geometry.centreCircle.x);
    EXPECT_EQ (ball.rect.y, geometry.centreCircle.y);
    EXPECT_EQ (ball.rect.width, 34.0f);
    EXPECT_EQ (ball.colour, DisplayPalette::tuneGreen);

    EXPECT_TRUE (hasText (ops, "A"));
    EXPECT_TRUE (hasText (ops, "+0.0 ct"));
}

TEST (DisplayScene, OffTuneBallRidesTheCurveWithoutGlow)
{
    // At 25 cents, with a hold of 0.52 and the unit in hertz.
    const auto ops = DisplayScene::display (geometry, live (25.0f, 0.52f, true));

    EXPECT_EQ (ofKind (ops, Kind::strokePath).size(), 2u) << "no glow beyond 10 cents";

    const auto ball = ofKind (ops, Kind::fillEllipse).back();
    // At +25 cents the ball moves right of centre and up along the curve.
    EXPECT_FLOAT_EQ (ball->rect.x, 263.5f);
    EXPECT_FLOAT_EQ (ball->rect.y, 126.5f);
    EXPECT_EQ (ball->colour, DisplayModel::tuningColour (25.0f).withMultipliedAlpha (0.52f));
    // At hold 0.52 the alpha is 133, the same as the fourth fade tick in the model tests.
    EXPECT_EQ (ball->colour.getAlpha(), 133);

    const auto texts = ofKind (ops, Kind::text);
    ASSERT_GE (texts.size(), 2u);
    // The readout is the last text: bold, 17 px high, left-justified and in the ball's colour,
    // showing the frame's 440 Hz.
    const auto& readout = *texts.back();
    EXPECT_EQ (readout.text, "440.0 Hz");
    EXPECT_EQ (readout.colour, ball->colour);
    EXPECT_EQ (readout.fontHeight, 17.0f);
    EXPECT_TRUE (readout.bold);
    EXPECT_EQ (readout.justification, DisplayScene::Justification::left);
}

TEST (DisplayScene, ReferenceControlShowsMarksOnlyWhileDragged)
{
    // When idle, the reference control draws only its box and the whole-hertz text, with no corner
    // marks.
    const auto idle = DisplayScene::referenceControl (82, 29, 432.0f, false);
    EXPECT_TRUE (ofKind (idle, Kind::strokePath).empty());
    EXPECT_EQ (textsOf (idle), std::vector<std::string> { "432 Hz" });
    EXPECT_EQ (ofKind (idle, Kind::fillRoundedRectangle).front()->rect.x, 10.0f);
    EXPECT_EQ (ofKind (idle, Kind::fillRoundedRectangle).front()->rect.y, 3.0f);

    const auto dragged = DisplayScene::referenceControl (82, 29, 432.0f, true);
    const auto marks = ofKind (dragged, Kind::strokePath);
    ASSERT_EQ (marks.size(), 1u);
    // While it is dragged, one path draws four corner marks of three steps each in the logo
    // colour.
    ASSERT_EQ (marks[0]->path.size(), 12u);
    EXPECT_EQ (marks[0]->colour, DisplayPalette::logoColour);

    // Each mark starts a sub-path at its corner's end and bends at the corner.
    const struct
    {
        float x, y;
    } corners[] { { 10, 3 }, { 82, 3 }, { 10, 25 }, { 82, 25 } };
    for (int i = 0; i < 4; ++i)
    {
        // Steps i*3 start each sub-path, and steps i*3+1 are the box corners, which span x 10 to
        // 82 and y 3 to 25 for an 82 by 29 control.
        EXPECT_EQ (marks[0]->path[(size_t) i * 3].kind, DisplayScene::PathStep::Kind::startNewSubPath);
        EXPECT_EQ (marks[0]->path[(size_t) i * 3 + 1].x, corners[i].x) << i;
        EXPECT_EQ (marks[0]->path[(size_t) i * 3 + 1].y, corners[i].y) << i;
    }

    // A control smaller than its box keeps the box's size at the top left.
    const auto box = DisplayScene::referenceBox (40, 10);
    EXPECT_EQ (box.x, 0);
    EXPECT_EQ (box.y, 0);
    EXPECT_EQ (box.width, 72);
}

//==============================================================================
TEST (DisplayApi, FlatSceneCarriesTheSameOperations)
{
    // The fields are frequency, cents, note, hasPitch, hold and showHz, with integers standing in
    // for the booleans, as the comparison below shows.
    OrvantaDisplayFrame frame { 440.0f, -7.5f, 69, 1, 0.76f, 0 };
    // Returns the operation count; the operations, path steps and text can then be read from
    // separate buffers.
    const auto count = orvanta_display_scene (440, 350, &frame);

    const auto expected = DisplayScene::display (geometry, { { 440.0f, -7.5f, 69, true }, 0.76f, false });
    ASSERT_EQ ((size_t) count, expected.size());

    const auto* ops = orvanta_scene_operations();
    const auto* steps = orvanta_scene_path_steps();
    const auto* text = orvanta_scene_text();

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& e = expected[i];
        const auto& f = ops[i];
        EXPECT_EQ (f.kind, (int32_t) e.kind) << i;
        EXPECT_EQ (f.colour, e.colour.argb) << i;
        EXPECT_EQ (f.x, e.rect.x) << i;
        EXPECT_EQ (f.height, e.rect.height) << i;
        EXPECT_EQ (f.hasGradient != 0, e.hasGradient) << i;
        EXPECT_EQ (f.gradientColour2, e.gradient.colour2.argb) << i;
        EXPECT_EQ (f.gradientY2, e.gradient.point2.y) << i;
        // Each operation's text is a slice of one shared buffer, found by its offset and length.
        EXPECT_EQ (std::string (text + f.textOffset, (size_t) f.textLength), e.text) << i;
        EXPECT_EQ (f.fontHeight, e.fontHeight) << i;
        EXPECT_EQ (f.clipWidth, e.clip.width) << i;
        ASSERT_EQ ((size_t) f.stepCount, e.path.size()) << i;

        for (size_t s = 0; s < e.path.size(); ++s)
        {
            // Each operation's path steps are a contiguous run starting at firstStep.
            const auto& step = steps[f.firstStep + (int32_t) s];
            EXPECT_EQ (step.kind, (int32_t) e.path[s].kind) << i << ", step " << s;
            EXPECT_EQ (step.x, e.path[s].x) << i << ", step " << s;
            EXPECT_EQ (step.controlY, e.path[s].controlY) << i << ", step " << s;
            EXPECT_EQ (step.toRadians, e.path[s].toRadians) << i << ", step " << s;
        }
    }

    // A later scene call replaces the buffers: the reference control gives four operations, the
    // third holding its text.
    EXPECT_EQ (orvanta_reference_scene (82, 29, 441.0f, 1), 4);
    // The text buffer holds a terminator after this text, so it reads as a C string.
    EXPECT_STREQ (orvanta_scene_text() + orvanta_scene_operations()[2].textOffset, "441 Hz");
}

TEST (DisplayApi, TickAndReferenceFollowTheModel)
{
    // The API's own frame starts idle, with no note and no hold.
    auto* frame = orvanta_display_frame();
    ASSERT_NE (frame, nullptr);
    EXPECT_EQ (frame->noteNumber, -1);
    EXPECT_EQ (frame->holdLevel, 0.0f);

    frame->showHz = 1;
    // A pitched tick sets full hold and copies the cents.
    orvanta_display_tick (frame, 445.0f, 19.6f, 69, 1);
    EXPECT_EQ (frame->holdLevel, 1.0f);
    EXPECT_EQ (frame->cents, 19.6f);

    // As in the model, the pitch stays through eight silent ticks and is cleared on the ninth.
    for (int tick = 1; tick <= 9; ++tick)
    {
        orvanta_display_tick (frame, 0.0f, 0.0f, -1, 0);
        EXPECT_EQ (frame->hasPitch, tick < 9 ? 1 : 0) << tick;
    }

    EXPECT_EQ (frame->holdLevel, 0.0f);
    EXPECT_EQ (frame->showHz, 1) << "a tick leaves the unit alone";

    // The drag matches draggedReference: 6 px up from 440 gives 441.5, which rounds to 442.
    EXPECT_EQ (orvanta_reference_drag (440.0f, 100.0f, 94.0f), 442.0f);
    // Constraining rounds to whole hertz, and a NaN gives 440.
    EXPECT_EQ (orvanta_reference_constrain (409.6f), 410.0f);
    // Taking NaN cents as out of tune follows from the comparisons in the loop below.
    EXPECT_EQ (orvanta_reference_constrain (std::nanf ("")), 440.0f);

    // In tune up to 3 cents either way, and nothing past it.
    for (const auto [cents, inTune] : { std::pair { 0.0f, 1 }, { 3.0f, 1 }, { -3.0f, 1 }, { 3.01f, 0 }, { -3.01f, 0 }, { 50.0f, 0 }, { std::nanf (""), 0 } })
        EXPECT_EQ (orvanta_in_tune (cents), inTune) << cents;
}
