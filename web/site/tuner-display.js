// The tuner's display on a canvas: the module builds each scene (the display
// for a frame, the unit button, the caption, the reference control) as a
// list of drawing operations with every colour and coordinate resolved, and
// this file replays them. It decides nothing about what is shown.
'use strict';

/** The module's scenes as the C interface lays them out: 4-byte fields. */
const sceneLayout = {
  operationFields: 29,
  stepFields: 8,
  frameFields: 6
};

/** The operations' kinds and the path steps' kinds, as the C interface numbers them. */
const operationKinds = {
  fillAll: 0, fillRoundedRectangle: 1, strokeRoundedRectangle: 2, fillEllipse: 3, strokeEllipse: 4,
  strokePath: 5, text: 6, saveAndClip: 7, restore: 8, fittedText: 9
};
const stepKinds = { startNewSubPath: 0, lineTo: 1, quadraticTo: 2, centredArc: 3 };
const lineJoins = ['miter', 'round'];  // by joint: mitered, curved
const lineCaps = ['butt', 'round'];    // by cap: butt, rounded
const justifications = { left: 0, centre: 1, right: 2 };

/** The font's line height (ascent plus descent) per pixel of its size, and
    its ascent's share of that line, measured from the face itself: the
    module's font heights are line heights.
*/
function measureFace (context, family, weight) {
  context.font = `${weight} 100px ${family}`;
  const m = context.measureText('H');
  const line = m.fontBoundingBoxAscent + m.fontBoundingBoxDescent;
  return { linePerPixel: line / 100, ascentShare: m.fontBoundingBoxAscent / line };
}

function cssColour (argb) {
  const a = (argb >>> 24) & 0xff;
  return `rgba(${(argb >>> 16) & 0xff}, ${(argb >>> 8) & 0xff}, ${argb & 0xff}, ${a / 255})`;
}

class SceneReader {
  constructor (exports) {
    this.exports = exports;
    this.decoder = new TextDecoder();
  }

  /** The operations of the last scene built, as plain objects. */
  read (count) {
    const memory = this.exports.memory.buffer;
    const at = this.exports.orvanta_scene_operations();
    const ints = new Int32Array(memory, at, count * sceneLayout.operationFields);
    const uints = new Uint32Array(memory, at, count * sceneLayout.operationFields);
    const floats = new Float32Array(memory, at, count * sceneLayout.operationFields);
    const textAt = this.exports.orvanta_scene_text();
    const operations = [];
    let steps = 0;

    for (let i = 0; i < count; ++i) {
      const f = i * sceneLayout.operationFields;
      const op = {
        kind: ints[f],
        colour: uints[f + 1],
        hasGradient: ints[f + 2] !== 0,
        gradient: [uints[f + 3], floats[f + 4], floats[f + 5], uints[f + 6], floats[f + 7], floats[f + 8]],
        x: floats[f + 9], y: floats[f + 10], width: floats[f + 11], height: floats[f + 12],
        cornerSize: floats[f + 13], thickness: floats[f + 14],
        firstStep: ints[f + 15], stepCount: ints[f + 16], joint: ints[f + 17], cap: ints[f + 18],
        text: this.decoder.decode(new Uint8Array(memory, textAt + ints[f + 19], ints[f + 20])),
        fontHeight: floats[f + 21], bold: ints[f + 22] !== 0, justification: ints[f + 23],
        maximumLines: ints[f + 24],
        clip: [ints[f + 25], ints[f + 26], ints[f + 27], ints[f + 28]]
      };
      steps = Math.max(steps, op.firstStep + op.stepCount);
      operations.push(op);
    }

    const stepFloats = new Float32Array(memory, this.exports.orvanta_scene_path_steps(), steps * sceneLayout.stepFields);
    const stepInts = new Int32Array(stepFloats.buffer, stepFloats.byteOffset, stepFloats.length);
    for (const op of operations) {
      op.path = [];
      for (let s = op.firstStep; s < op.firstStep + op.stepCount; ++s) {
        const f = s * sceneLayout.stepFields;
        op.path.push({
          kind: stepInts[f], x: stepFloats[f + 1], y: stepFloats[f + 2],
          controlX: stepFloats[f + 3], controlY: stepFloats[f + 4],
          radius: stepFloats[f + 5], fromRadians: stepFloats[f + 6], toRadians: stepFloats[f + 7]
        });
      }
    }
    return operations;
  }
}

/** Replays operations on a 2D context whose transform maps editor pixels. */
class SceneReplay {
  constructor (context, family) {
    this.context = context;
    this.family = family;
    this.faces = { 400: measureFace(context, family, 400), 700: measureFace(context, family, 700) };
  }

  fillStyleOf (op) {
    if (! op.hasGradient)
      return cssColour(op.colour);
    const [c1, x1, y1, c2, x2, y2] = op.gradient;
    const gradient = this.context.createLinearGradient(x1, y1, x2, y2);
    gradient.addColorStop(0, cssColour(c1));
    gradient.addColorStop(1, cssColour(c2));
    return gradient;
  }

  roundedRectangle (op) {
    const c = this.context;
    c.beginPath();
    c.roundRect(op.x, op.y, op.width, op.height, Math.min(op.cornerSize, op.width / 2, op.height / 2));
  }

  ellipse (op) {
    const c = this.context;
    c.beginPath();
    c.ellipse(op.x + op.width / 2, op.y + op.height / 2, op.width / 2, op.height / 2, 0, 0, 2 * Math.PI);
  }

  path (op) {
    const c = this.context;
    c.beginPath();
    for (const step of op.path) {
      if (step.kind === stepKinds.startNewSubPath)
        c.moveTo(step.x, step.y);
      else if (step.kind === stepKinds.lineTo)
        c.lineTo(step.x, step.y);
      else if (step.kind === stepKinds.quadraticTo)
        c.quadraticCurveTo(step.controlX, step.controlY, step.x, step.y);
      else {
        // Clockwise from 12 o'clock, as a sub-path of its own.
        const from = step.fromRadians - Math.PI / 2;
        c.moveTo(step.x + step.radius * Math.cos(from), step.y + step.radius * Math.sin(from));
        c.arc(step.x, step.y, step.radius, from, step.toRadians - Math.PI / 2, step.toRadians < step.fromRadians);
      }
    }
  }

  /** Fills the shape just built, or outlines it with the operation's thickness. */
  paintShape (op, outline) {
    const c = this.context;
    if (outline) {
      c.lineWidth = op.thickness;
      c.strokeStyle = this.fillStyleOf(op);
      c.stroke();
    } else {
      c.fillStyle = this.fillStyleOf(op);
      c.fill();
    }
  }

  stroke (op) {
    const c = this.context;
    c.strokeStyle = this.fillStyleOf(op);
    c.lineWidth = op.thickness;
    c.lineJoin = lineJoins[op.joint];
    c.lineCap = lineCaps[op.cap];
    c.stroke();
  }

  /** A text in its box: centred vertically by its line height, placed
      horizontally by its justification, cut with "..." where too wide.
  */
  text (op, box) {
    const c = this.context;
    const weight = op.bold ? 700 : 400;
    const face = this.faces[weight];
    c.font = `${weight} ${op.fontHeight / face.linePerPixel}px ${this.family}`;
    c.fillStyle = this.fillStyleOf(op);
    c.textBaseline = 'alphabetic';

    let text = op.text;
    if (c.measureText(text).width > box.width) {
      while (text.length > 0 && c.measureText(text + '...').width > box.width)
        text = text.slice(0, -1);
      text += '...';
    }

    const width = c.measureText(text).width;
    const x = op.justification === justifications.left ? box.x
      : op.justification === justifications.centre ? box.x + (box.width - width) / 2
        : box.x + box.width - width;
    const baseline = box.y + (box.height - op.fontHeight) / 2 + op.fontHeight * face.ascentShare;
    c.textAlign = 'left';
    c.fillText(text, x, baseline);
  }

  replay (operations, width, height) {
    const c = this.context;
    for (const op of operations) {
      switch (op.kind) {
        case operationKinds.fillAll:
          c.fillStyle = cssColour(op.colour);
          c.fillRect(0, 0, width, height);
          break;
        case operationKinds.fillRoundedRectangle:
        case operationKinds.strokeRoundedRectangle:
          this.roundedRectangle(op);
          this.paintShape(op, op.kind === operationKinds.strokeRoundedRectangle);
          break;
        case operationKinds.fillEllipse:
        case operationKinds.strokeEllipse:
          this.ellipse(op);
          this.paintShape(op, op.kind === operationKinds.strokeEllipse);
          break;
        case operationKinds.strokePath:
          this.path(op);
          this.stroke(op);
          break;
        case operationKinds.text:
          this.text(op, op);
          break;
        case operationKinds.saveAndClip:
          c.save();
          c.beginPath();
          c.rect(...op.clip);
          c.clip();
          break;
        case operationKinds.restore:
          c.restore();
          break;
        case operationKinds.fittedText:
          // Laid out in whole pixels, as a fitted text is.
          this.text(op, { x: Math.round(op.x), y: Math.round(op.y), width: Math.round(op.width), height: Math.round(op.height) });
          break;
      }
    }
  }
}

/** The whole editor on a canvas: the display and its three controls, at
    their places in display-geometry.json, sharp at the device's pixel ratio.
*/
class TunerCanvas {
  constructor (canvas, exports, geometry, family) {
    this.canvas = canvas;
    this.exports = exports;
    this.geometry = geometry;
    this.reader = new SceneReader(exports);
    this.context = canvas.getContext('2d');
    this.replay = new SceneReplay(this.context, family);
    this.frame = exports.orvanta_display_frame();
    this.scale = 1;
    this.controls = { valueHz: 440, dragging: false, highlighted: false, down: false, focused: false };
  }

  get width () { return this.geometry.editor.width; }
  get height () { return this.geometry.editor.height; }

  /** Gives the canvas a backing store of the device pixels it covers,
      `deviceWidth` by `deviceHeight`, for `cssWidth` CSS pixels across.
  */
  resize (cssWidth, deviceWidth, deviceHeight) {
    if (this.canvas.width !== deviceWidth || this.canvas.height !== deviceHeight) {
      this.canvas.width = deviceWidth;
      this.canvas.height = deviceHeight;
    }
    this.scale = cssWidth / this.width;
    this.deviceScale = deviceWidth / this.width;
    this.draw();
  }

  frameValues () {
    const f = new Float32Array(this.exports.memory.buffer, this.frame, sceneLayout.frameFields);
    const i = new Int32Array(f.buffer, f.byteOffset, f.length);
    return { frequencyHz: f[0], cents: f[1], noteNumber: i[2], hasPitch: i[3] !== 0, holdLevel: f[4], showHz: i[5] !== 0 };
  }

  /** One tick of the hold rule with the latest reading. */
  tick (reading) {
    this.exports.orvanta_display_tick(this.frame, reading.frequencyHz, reading.cents, reading.noteNumber,
      reading.hasPitch ? 1 : 0);
  }

  setShowHz (showHz) {
    new Int32Array(this.exports.memory.buffer, this.frame, sceneLayout.frameFields)[5] = showHz ? 1 : 0;
  }

  /** Shows a frame as it stands, for a caller that holds its own. */
  setFrame ({ frequencyHz, cents, noteNumber, hasPitch, holdLevel, showHz }) {
    const f = new Float32Array(this.exports.memory.buffer, this.frame, sceneLayout.frameFields);
    const i = new Int32Array(f.buffer, f.byteOffset, f.length);
    f[0] = frequencyHz; f[1] = cents; i[2] = noteNumber; i[3] = hasPitch ? 1 : 0; f[4] = holdLevel; i[5] = showHz ? 1 : 0;
  }

  displayScene () {
    return this.reader.read(this.exports.orvanta_display_scene(this.width, this.height, this.frame));
  }

  /** The texts the display shows for its reading: those an idle display does not have. */
  readingTexts (operations) {
    if (this.idleTexts === undefined) {
      const held = this.frameValues();
      this.setFrame({ frequencyHz: 0, cents: 0, noteNumber: -1, hasPitch: false, holdLevel: 0, showHz: false });
      this.idleTexts = this.displayScene().filter((op) => op.kind === operationKinds.text).length;
      this.setFrame(held);
    }
    return operations.filter((op) => op.kind === operationKinds.text).slice(this.idleTexts).map((op) => op.text);
  }

  child (rectangle, operations) {
    const c = this.context;
    const [x, y, width, height] = rectangle;
    c.save();
    c.translate(x, y);
    c.beginPath();
    c.rect(0, 0, width, height);
    c.clip();
    this.replay.replay(operations, width, height);
    c.restore();
  }

  /** Everything a drawing depends on: the frame, the controls' states and
      the backing store's size. */
  drawnFrom () {
    const f = this.frameValues();
    const { valueHz, dragging, highlighted, down, focused } = this.controls;
    return [f.frequencyHz, f.cents, f.noteNumber, f.hasPitch, f.holdLevel, f.showHz, valueHz, dragging, highlighted,
      down, focused, this.canvas.width, this.canvas.height].join(' ');
  }

  /** Draws the editor, unless what it would draw is what it drew last;
      returns the texts drawn.
  */
  draw () {
    const inputs = this.drawnFrom();
    if (inputs === this.lastDrawnFrom)
      return this.lastTexts;
    this.lastDrawnFrom = inputs;
    this.lastTexts = this.paint();
    return this.lastTexts;
  }

  paint () {
    const c = this.context;
    const g = this.geometry;
    c.setTransform(this.deviceScale, 0, 0, this.deviceScale, 0, 0);

    const display = this.displayScene();
    this.replay.replay(display, this.width, this.height);
    const frame = this.frameValues();
    const { valueHz, dragging, highlighted, down, focused } = this.controls;

    const [, , uw, uh] = g.unitButton;
    const unitButton = this.reader.read(this.exports.orvanta_unit_button_scene(
      uw, uh, frame.showHz ? 1 : 0, highlighted ? 1 : 0, down ? 1 : 0, focused ? 1 : 0));
    this.child(g.unitButton, unitButton);
    const [, , cw, ch] = g.referenceCaption;
    this.child(g.referenceCaption, this.reader.read(this.exports.orvanta_reference_caption_scene(cw, ch)));
    const [, , rw, rh] = g.referenceControl;
    const reference = this.reader.read(this.exports.orvanta_reference_scene(rw, rh, valueHz, dragging ? 1 : 0));
    this.child(g.referenceControl, reference);

    const textOf = (ops) => ops.find((op) => op.kind === operationKinds.text || op.kind === operationKinds.fittedText).text;
    return { reading: this.readingTexts(display), unit: textOf(unitButton), reference: textOf(reference) };
  }

  /** The editor pixel under a pointer event. */
  editorPoint (event) {
    const bounds = this.canvas.getBoundingClientRect();
    return {
      x: (event.clientX - bounds.left) * this.width / bounds.width,
      y: (event.clientY - bounds.top) * this.height / bounds.height
    };
  }

  static inside ([x, y, width, height], point) {
    return point.x >= x && point.x < x + width && point.y >= y && point.y < y + height;
  }
}
