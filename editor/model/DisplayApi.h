#pragma once

#include <stdint.h>

/* The display model behind a C interface, for a build that has no C++
   caller: a WebAssembly module whose page draws the display on a canvas
   with the same values as the editor.

   Every struct below is made of 4-byte fields only (int32_t, uint32_t,
   float), with no padding, so a page reads one through a DataView at
   offset 4 * i for its i-th field, in the order declared here; the
   static_asserts in DisplayApi.cpp hold the sizes to that.

   A scene is built into buffers that the module owns and that stay valid
   until the next call that builds a scene; the functions are not meant to
   be called from two threads at once.

   Drawing a scene: for each operation, in order,
     kind 0 fillAll                 fill everything in colour
     kind 1 fillRoundedRectangle    rectangle (x, y, width, height), cornerSize;
                                    in colour, or with hasGradient in a linear
                                    gradient from gradientColour1 at point 1
                                    to gradientColour2 at point 2
     kind 2 strokeRoundedRectangle  the same, outlined with thickness, centred
                                    on the rectangle's edge
     kind 3 fillEllipse             the ellipse inside the rectangle
     kind 4 strokeEllipse           its outline, with thickness
     kind 5 strokePath              the path steps firstStep .. firstStep +
                                    stepCount - 1, stroked with thickness,
                                    joint (0 mitered, 1 round) and cap (0
                                    butt, 1 round)
     kind 6 text                    the UTF-8 text at textOffset (textLength
                                    bytes, no terminator counted) in the
                                    default face, fontHeight pixels high,
                                    bold or regular, centred vertically in
                                    the rectangle and horizontally at the
                                    left (0), the centre (1) or the right (2),
                                    ending in an ellipsis where it is too wide
     kind 7 saveAndClip             save the state and clip to the whole
                                    pixels (clipX, clipY, clipWidth, clipHeight)
     kind 8 restore                 restore the state saved last
     kind 9 fittedText              as text, but laid out as JUCE's
                                    drawFittedText lays it out: in up to
                                    maximumLines lines, squeezed to fit the
                                    rectangle's width where it is too wide
   Path steps: kind 0 starts a sub-path at (x, y); 1 is a line to (x, y);
   2 a quadratic curve through (controlX, controlY) to (x, y); 3 a
   sub-path of its own: an arc around (x, y) with radius, from fromRadians
   to toRadians measured clockwise from 12 o'clock (a canvas angle is this
   minus pi / 2).
   Colours are ARGB, 8 bits each, alpha in the top byte, not premultiplied.
   Where the scenes sit in the editor (the unit button, the caption and the
   reference control) is in display-geometry.json.
*/

#ifdef __cplusplus
extern "C"
{
#endif

    typedef struct OrvantaDisplayFrame
    {
        float frequencyHz;  /* the reading shown: its pitch in hertz */
        float cents;        /* -50..+50 from the nearest note */
        int32_t noteNumber; /* MIDI note number, -1 without one */
        int32_t hasPitch;   /* 1 when the reading has a pitch, else 0 */
        float holdLevel;    /* 1 while pitched, falling to 0 once the pitch is lost */
        int32_t showHz;     /* 1: the readout in hertz, 0: in cents */
    } OrvantaDisplayFrame;

    typedef struct OrvantaDisplayOperation
    {
        int32_t kind;
        uint32_t colour;
        int32_t hasGradient;
        uint32_t gradientColour1;
        float gradientX1, gradientY1;
        uint32_t gradientColour2;
        float gradientX2, gradientY2;
        float x, y, width, height;
        float cornerSize, thickness;
        int32_t firstStep, stepCount, joint, cap;
        int32_t textOffset, textLength;
        float fontHeight;
        int32_t bold, justification, maximumLines;
        int32_t clipX, clipY, clipWidth, clipHeight;
    } OrvantaDisplayOperation;

    typedef struct OrvantaDisplayPathStep
    {
        int32_t kind;
        float x, y, controlX, controlY, radius, fromRadians, toRadians;
    } OrvantaDisplayPathStep;

    /** A frame the module owns, for a caller that has no memory of its own to
    pass: starts with no reading (0, 0, -1, 0), no hold, in cents.
*/
    OrvantaDisplayFrame* orvanta_display_frame (void);

    /** One 33 ms tick of the hold rule: takes the latest reading into the
    frame, or keeps its last pitched reading while its holdLevel falls by
    0.12; showHz is left alone.
*/
    void orvanta_display_tick (OrvantaDisplayFrame* frame, float frequencyHz, float cents, int32_t noteNumber,
                               int32_t hasPitch);

    /** Builds the display's scene for an editor of this size (440 x 350) and a
    frame; returns the number of operations.
*/
    int32_t orvanta_display_scene (int32_t width, int32_t height, const OrvantaDisplayFrame* frame);

    /** Builds the reference control's scene, in its own pixels (82 x 29 in the
    editor), for the reference shown and whether it is being dragged (1)
    or not (0); returns the number of operations.
*/
    int32_t orvanta_reference_scene (int32_t width, int32_t height, float valueHz, int32_t dragging);

    /** Builds the unit button's scene, in its own pixels (42 x 29 in the
    editor), showing "Hz" (showHz 1) or "Ct" (0), with the pointer over it,
    pressed, and with the keyboard focus each 1 or 0; returns the number of
    operations.
*/
    int32_t orvanta_unit_button_scene (int32_t width, int32_t height, int32_t showHz, int32_t highlighted, int32_t down,
                                       int32_t focused);

    /** Builds the "REFERENCE" caption's scene, in its own pixels (94 x 29 in
    the editor); returns the number of operations.
*/
    int32_t orvanta_reference_caption_scene (int32_t width, int32_t height);

    /** The last scene built: its operations, its path steps and its texts. */
    const OrvantaDisplayOperation* orvanta_scene_operations (void);
    const OrvantaDisplayPathStep* orvanta_scene_path_steps (void);
    const char* orvanta_scene_text (void);

    /** The reference a drag gives with the pointer at y, from the value and the
    height at the press, all in the control's pixels.
*/
    float orvanta_reference_drag (float startValueHz, float startY, float y);

    /** The reference kept for an offered value: 410..480 in whole hertz, 440
    for something that is not a number.
*/
    float orvanta_reference_constrain (float offeredHz);

    /** Whether a reading of `cents` off its note is in tune (1) or not (0). */
    int32_t orvanta_in_tune (float cents);

#ifdef __cplusplus
}
#endif
