/*
 * Exposes the display model through a C interface: a per-tick update of a frame, scene builders
 * for the display, reference control, unit button and caption, and a few model calculations. Each
 * scene function flattens its operations into one shared static buffer of fixed-size operation
 * records, path steps and NUL-separated text, and returns the operation count. The accessor
 * functions then read that buffer, so a scene stays readable only until the next scene call
 * replaces it.
 */
#include "DisplayApi.h"

#include "DisplayScene.h"
#include "ReferencePitch.h"

#include <string>
#include <vector>

// Every record is made of 4-byte fields only: six for a frame, the 29 filled in below for an
// operation and eight for a path step, so C callers can index them directly.
static_assert (sizeof (OrvantaDisplayFrame) == 6 * 4);
static_assert (sizeof (OrvantaDisplayOperation) == 29 * 4);
static_assert (sizeof (OrvantaDisplayPathStep) == 8 * 4);

namespace
{
    struct FlatScene
    {
        std::vector<OrvantaDisplayOperation> operations;
        std::vector<OrvantaDisplayPathStep> steps;
        std::string text;
    };

    FlatScene& lastScene()
    {
        // Created on first use and shared by every scene call; flatten clears and refills it, so
        // pointers taken from an earlier scene may no longer hold its contents.
        static FlatScene scene;
        return scene;
    }

    int32_t flatten (const DisplayScene::Operations& operations)
    {
        auto& scene = lastScene();
        scene.operations.clear();
        scene.steps.clear();
        scene.text.clear();

        for (const auto& op : operations)
        {
            OrvantaDisplayOperation flat {};
            flat.kind = (int32_t) op.kind;
            flat.colour = op.colour.argb;
            flat.hasGradient = op.hasGradient ? 1 : 0;
            flat.gradientColour1 = op.gradient.colour1.argb;
            flat.gradientX1 = op.gradient.point1.x;
            flat.gradientY1 = op.gradient.point1.y;
            flat.gradientColour2 = op.gradient.colour2.argb;
            flat.gradientX2 = op.gradient.point2.x;
            flat.gradientY2 = op.gradient.point2.y;
            flat.x = op.rect.x;
            flat.y = op.rect.y;
            flat.width = op.rect.width;
            flat.height = op.rect.height;
            flat.cornerSize = op.cornerSize;
            flat.thickness = op.thickness;
            // All operations' path steps share one array; firstStep is where this operation's
            // steps begin, read before they are appended below.
            flat.firstStep = (int32_t) scene.steps.size();
            flat.stepCount = (int32_t) op.path.size();
            flat.joint = (int32_t) op.joint;
            flat.cap = (int32_t) op.cap;
            // For example, a first text of 3 bytes gets offset 0 and length 3, and with its
            // terminator the next text begins at offset 4.
            flat.textOffset = (int32_t) scene.text.size();
            flat.textLength = (int32_t) op.text.size();
            flat.fontHeight = op.fontHeight;
            flat.bold = op.bold ? 1 : 0;
            flat.justification = (int32_t) op.justification;
            flat.maximumLines = op.maximumLines;
            flat.clipX = op.clip.x;
            flat.clipY = op.clip.y;
            flat.clipWidth = op.clip.width;
            flat.clipHeight = op.clip.height;

            for (const auto& step : op.path)
                scene.steps.push_back ({ (int32_t) step.kind, step.x, step.y, step.controlX, step.controlY,
                                         step.radius, step.fromRadians, step.toRadians });

            // Each text is followed by a terminator, so that C callers can read it as it is.
            scene.text += op.text;
            scene.text += '\0';
            scene.operations.push_back (flat);
        }

        return (int32_t) scene.operations.size();
    }

    DisplayModel::Frame frameOf (const OrvantaDisplayFrame& f) noexcept
    {
        // Nonzero integers count as true; the inner braces build the reading as frequency, cents,
        // note number and has-pitch.
        return { { f.frequencyHz, f.cents, f.noteNumber, f.hasPitch != 0 }, f.holdLevel, f.showHz != 0 };
    }
}

extern "C"
{
    OrvantaDisplayFrame* orvanta_display_frame (void)
    {
        // One shared frame, starting with no pitch, note number -1 and zero hold.
        static OrvantaDisplayFrame frame { 0.0f, 0.0f, -1, 0, 0.0f, 0 };
        return &frame;
    }

    void orvanta_display_tick (OrvantaDisplayFrame* frame, float frequencyHz, float cents, int32_t noteNumber,
                               int32_t hasPitch)
    {
        if (frame == nullptr)
            return;

        const auto current = frameOf (*frame);
        // The stored frame and the new measurement go to nextTick; only the reading and the hold
        // are written back, so showHz keeps whatever the caller set.
        const auto next = DisplayModel::nextTick ({ current.reading, current.holdLevel },
                                                  { frequencyHz, cents, noteNumber, hasPitch != 0 });
        frame->frequencyHz = next.reading.frequencyHz;
        frame->cents = next.reading.cents;
        frame->noteNumber = next.reading.noteNumber;
        frame->hasPitch = next.reading.hasPitch ? 1 : 0;
        frame->holdLevel = next.holdLevel;
    }

    int32_t orvanta_display_scene (int32_t width, int32_t height, const OrvantaDisplayFrame* frame)
    {
        // Without a frame, a default DisplayModel frame is drawn.
        const auto drawn = frame != nullptr ? frameOf (*frame) : DisplayModel::Frame {};
        return flatten (DisplayScene::display (DisplayModel::Geometry::forSize (width, height), drawn));
    }

    int32_t orvanta_reference_scene (int32_t width, int32_t height, float valueHz, int32_t dragging)
    {
        return flatten (DisplayScene::referenceControl (width, height, valueHz, dragging != 0));
    }

    int32_t orvanta_unit_button_scene (int32_t width, int32_t height, int32_t showHz, int32_t highlighted, int32_t down,
                                       int32_t focused)
    {
        return flatten (DisplayScene::unitButton (width, height, DisplayModel::unitText (showHz != 0), highlighted != 0,
                                                  down != 0, focused != 0));
    }

    int32_t orvanta_reference_caption_scene (int32_t width, int32_t height)
    {
        return flatten (DisplayScene::referenceCaption (width, height));
    }

    // These read the buffer filled by the last scene call; firstStep, stepCount, textOffset and
    // textLength in its operations index the step and text buffers.
    const OrvantaDisplayOperation* orvanta_scene_operations (void) { return lastScene().operations.data(); }
    const OrvantaDisplayPathStep* orvanta_scene_path_steps (void) { return lastScene().steps.data(); }
    const char* orvanta_scene_text (void) { return lastScene().text.c_str(); }

    float orvanta_reference_drag (float startValueHz, float startY, float y)
    {
        return DisplayModel::draggedReference (startValueHz, startY, y);
    }

    float orvanta_reference_constrain (float offeredHz)
    {
        return ReferencePitch::constrain (offeredHz);
    }

    int32_t orvanta_in_tune (float cents)
    {
        // Returns 1 or 0 so C callers get a plain integer.
        return DisplayModel::isInTune (cents) ? 1 : 0;
    }
}
