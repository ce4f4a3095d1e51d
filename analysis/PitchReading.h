#pragma once

/** The values one analysis publishes: what the tuner heard, as the editor
    shows it. A reading without pitch has frequencyHz 0 and noteNumber -1;
    its cents keep the last value they had.
*/
struct PitchReading
{
    float frequencyHz = 0.0f; // smoothed pitch in hertz, 0 without pitch
    float cents = 0.0f;       // -50..+50 from the nearest equal-tempered note
    int noteNumber = -1;      // MIDI note number, -1 without pitch
    bool hasPitch = false;
};
