// What the page tells a musician who is not looking at it: a sentence for a
// screen reader when the reading changes in a way that matters, and, when
// asked for, a short vibration when the reading comes into tune. Both take
// "in tune" from the module's display model.
'use strict';

/** How long a reading must have been out of tune before coming into tune
    vibrates again, and how long the vibration lasts. */
const vibrateAfterMilliseconds = 300;
const vibrationMilliseconds = 80;
/** The shortest time between two sentences about the same note. */
const repeatAfterMilliseconds = 2000;

/** A note's name as it is spoken: "E flat", "C sharp". */
function spokenNote (name) {
  return name.replace('#', ' sharp').replace(/^([A-G])b$/, '$1 flat');
}

/** The sentence for a reading: "A, in tune", "A, 7 cents sharp",
    "E flat, 12 cents flat", or in hertz "A, 441 hertz", from the readout.
*/
function spokenReading ({ note, readout, cents, showHz, inTune }) {
  const name = spokenNote(note);
  if (showHz)
    return `${name}, ${readout.replace(/\.0\b/, '').replace(/\s*Hz$/, '')} hertz`;
  if (inTune)
    return `${name}, in tune`;
  const whole = Math.round(Math.abs(cents));
  return `${name}, ${whole} ${whole === 1 ? 'cent' : 'cents'} ${cents > 0 ? 'sharp' : 'flat'}`;
}

class TunerCues {
  /** `announcer` is the element a screen reader reads; `isInTune(cents)`
      the display model's rule. */
  constructor (announcer, isInTune) {
    this.announcer = announcer;
    this.isInTune = isInTune;
    this.vibrate = false;
    this.spoken = null;        // { noteNumber, inTune, at } of the last sentence
    this.outOfTuneSince = 0;   // when the reading last left tune (or started)
    this.wasInTune = false;
  }

  /** Forgets the last reading, as when listening starts. */
  reset (now) {
    this.spoken = null;
    this.outOfTuneSince = now;
    this.wasInTune = false;
  }

  /** Takes one tick's live analysis and the texts the display shows for it. */
  update (reading, texts, now) {
    if (! reading.hasPitch) {
      if (this.wasInTune)
        this.outOfTuneSince = now;
      this.wasInTune = false;
      return;
    }
    const inTune = this.isInTune(reading.cents);
    if (inTune && ! this.wasInTune && now - this.outOfTuneSince >= vibrateAfterMilliseconds && this.vibrate)
      navigator.vibrate(vibrationMilliseconds);
    if (! inTune && this.wasInTune)
      this.outOfTuneSince = now;
    this.wasInTune = inTune;

    // A new note, or into or out of tune, is said at once; anything else
    // about the same note at most every repeatAfterMilliseconds.
    const last = this.spoken;
    const changed = last === null || last.noteNumber !== reading.noteNumber || last.inTune !== inTune;
    const sentence = spokenReading({ ...texts, cents: reading.cents, inTune });
    if (! changed && (now - last.at < repeatAfterMilliseconds || sentence === this.announcer.textContent))
      return;
    this.spoken = { noteNumber: reading.noteNumber, inTune, at: now };
    this.announcer.textContent = sentence;
  }
}
