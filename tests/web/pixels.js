// Pixels: the page's screenshots of the editor gallery's states match the
// gallery's PNGs, which JUCE renders from the same display model (ctest -R
// EditorGallery): at a device pixel ratio of 1 against the gallery, and at 2
// against the gallery at scale 2. The ball's centre and colour, and the
// panel, gauge and controls, agree within antialiasing; each text within the
// tolerance below. A doctored painter is shown to fail.
//
//   node pixels.js SITE_DIR ORVANTA_ANALYZE WORK_DIR GALLERY_DIR
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const site = require('./site');
const wav = require('./wav');
const png = require('./png');

const [siteDir, analyzer, workDir, galleryDir] = process.argv.slice(2);

// Outside the texts, a pixel agrees when no channel is further off than
// `level`, or, at an edge, when it lies within `edgeLevel` of a blend of the
// gallery's pixel with one of its neighbours: antialiasing that covers a
// pixel a little differently (the browser's curves are not JUCE's).
const level = 4;
const edgeLevel = 12;
// A text agrees when its box differs by at most this much per pixel on
// average (0..255): the page's face is the same, but its rasteriser and its
// glyphs' placement are the browser's, not JUCE's.
const textMeanLevel = 10;
// The ball's centre, in editor pixels, and its colour's channels.
const ballCentreTolerance = 0.3;
const ballColourLevel = 2;

// The gallery's states as tests/editor/GalleryStates.h reaches them: 32
// analyses of a tone at 44.1 kHz and a tick; silence and ticks for the fade.
const settleSamples = 32 * 1024;
const gallery = [
  { file: 'idle.png' },
  { file: 'in-tune.png', cents: 0 },
  { file: 'minus-25-ct.png', cents: -25 },
  { file: 'plus-40-ct.png', cents: 40 },
  { file: 'hz-mode.png', cents: 0, showHz: true },
  { file: 'mid-fade.png', cents: 0, silentTicks: 4 }
];

/** The last reading orvanta-analyze gives for the gallery's tone. */
function readingFor (cents) {
  const rate = 44100;
  const frequencyHz = 440 * Math.pow(2, cents / 1200);
  const file = path.join(workDir, `gallery-${cents}.wav`);
  wav.write(file, rate, Array.from({ length: settleSamples },
    (_, i) => Math.fround(0.5 * Math.sin(2 * Math.PI * frequencyHz * i / rate))), 32);
  const rows = execFileSync(analyzer, [file], { encoding: 'utf8' }).trim().split('\n');
  const [, hasPitch, noteNumber, readCents, readHz] = rows[rows.length - 1].split(',').map(Number);
  return { hasPitch: hasPitch === 1, noteNumber, cents: readCents, frequencyHz: readHz };
}

/** Brings the page's display into a state with the model's own hold rule,
    draws it, and returns where its texts are, in editor pixels.
*/
async function showState (page, state) {
  return page.evaluate((s) => {
    display.setFrame({ frequencyHz: 0, cents: 0, noteNumber: -1, hasPitch: false, holdLevel: 0, showHz: false });
    if (s.reading) {
      display.tick(s.reading);
      for (let i = 0; i < (s.silentTicks || 0); ++i)
        display.tick({ frequencyHz: 0, cents: 0, noteNumber: -1, hasPitch: false });
    }
    display.setShowHz(!! s.showHz);
    draw();
    const boxes = display.displayScene().filter((op) => op.kind === operationKinds.text || op.kind === operationKinds.fittedText)
      .map((op) => ({ x: op.x, y: op.y, width: op.width, height: op.height, text: op.text }));
    const g = display.geometry;
    const scenes = [
      [g.unitButton, display.reader.read(rules.orvanta_unit_button_scene(g.unitButton[2], g.unitButton[3], s.showHz ? 1 : 0, 0, 0, 0))],
      [g.referenceCaption, display.reader.read(rules.orvanta_reference_caption_scene(g.referenceCaption[2], g.referenceCaption[3]))],
      [g.referenceControl, display.reader.read(rules.orvanta_reference_scene(g.referenceControl[2], g.referenceControl[3], 440, 0))]
    ];
    for (const [[x, y], ops] of scenes)
      for (const op of ops.filter((o) => o.kind === operationKinds.text || o.kind === operationKinds.fittedText))
        boxes.push({ x: x + op.x, y: y + op.y, width: op.width, height: op.height, text: op.text });
    return boxes;
  }, state);
}

function pixel (image, x, y) {
  const at = (y * image.width + x) * 4;
  return [image.data[at], image.data[at + 1], image.data[at + 2]];
}

/** How far a colour lies from every blend of two others, channel by channel. */
function distanceToBlend (a, e, n) {
  const span = e.map((v, c) => n[c] - v);
  const length = span.reduce((sum, v) => sum + v * v, 0);
  const t = length === 0 ? 0 : Math.min(1, Math.max(0, span.reduce((sum, v, c) => sum + v * (a[c] - e[c]), 0) / length));
  return Math.max(...a.map((v, c) => Math.abs(v - (e[c] + t * span[c]))));
}

/** How the page's image differs from the gallery's, at `scale` device pixels per editor pixel. */
function compare (actual, expected, boxes, scale) {
  if (actual.width !== expected.width || actual.height !== expected.height)
    return { size: `${actual.width}x${actual.height}, not ${expected.width}x${expected.height}` };

  const inText = new Uint8Array(actual.width * actual.height);
  const texts = boxes.map((b) => ({ ...b, sum: 0, count: 0 }));
  texts.forEach((b, index) => {
    for (let y = Math.max(0, Math.floor((b.y - 1) * scale)); y < Math.min(actual.height, Math.ceil((b.y + b.height + 1) * scale)); ++y)
      for (let x = Math.max(0, Math.floor((b.x - 1) * scale)); x < Math.min(actual.width, Math.ceil((b.x + b.width + 1) * scale)); ++x)
        inText[y * actual.width + x] = index + 1;
  });

  let shapeFailures = 0;
  const firstFailures = [];
  for (let y = 0; y < actual.height; ++y) {
    for (let x = 0; x < actual.width; ++x) {
      const a = pixel(actual, x, y);
      const e = pixel(expected, x, y);
      const d = Math.max(...a.map((v, c) => Math.abs(v - e[c])));
      const box = inText[y * actual.width + x];
      if (box > 0) {
        texts[box - 1].sum += d;
        texts[box - 1].count += 1;
        continue;
      }
      if (d <= level)
        continue;
      let fits = false;
      for (let dy = -1; dy <= 1 && ! fits; ++dy)
        for (let dx = -1; dx <= 1 && ! fits; ++dx) {
          const n = pixel(expected, Math.min(actual.width - 1, Math.max(0, x + dx)), Math.min(actual.height - 1, Math.max(0, y + dy)));
          fits = distanceToBlend(a, e, n) <= edgeLevel;
        }
      if (! fits) {
        ++shapeFailures;
        if (firstFailures.length < 5)
          firstFailures.push({ x, y, page: a, gallery: e });
      }
    }
  }
  const textMeans = texts.map((t) => ({ text: t.text, mean: t.count > 0 ? t.sum / t.count : 0 }));
  return { shapeFailures, firstFailures, textMeans };
}

/** The centre of the pixels in the ball's colour around `near` (in device
    pixels), as far as the ball reaches.
*/
function ballOf (image, expectedColour, near, reach) {
  let sx = 0, sy = 0, n = 0;
  const scale = reach.scale;
  for (let y = Math.round(near[1] - reach.pixels); y <= Math.round(near[1] + reach.pixels); ++y)
    for (let x = Math.round(near[0] - reach.pixels); x <= Math.round(near[0] + reach.pixels); ++x) {
      const p = pixel(image, x, y);
      if (Math.max(...p.map((v, c) => Math.abs(v - expectedColour[c]))) <= 24) {
        sx += x + 0.5;
        sy += y + 0.5;
        ++n;
      }
    }
  return n === 0 ? null : { x: sx / n / scale, y: sy / n / scale };
}

/** The differences of one state at one pixel ratio, as a list of problems. */
async function problemsOf (page, state, ratio) {
  const boxes = await showState(page, state);
  const shot = png.decode(await page.screenshot({ clip: await page.$eval('#tuner', (c) => {
    const r = c.getBoundingClientRect();
    return { x: r.left, y: r.top, width: r.width, height: r.height };
  }) }));
  const expected = png.decode(fs.readFileSync(path.join(galleryDir, ratio === 1 ? '' : '../gallery-x2', state.file)));
  const result = compare(shot, expected, boxes, ratio);
  const problems = [];
  if (result.size)
    return [result.size];
  if (result.shapeFailures > 0)
    problems.push(`${result.shapeFailures} pixels outside antialiasing, first ${JSON.stringify(result.firstFailures)}`);
  problems.worstText = result.textMeans.reduce((worst, t) => (t.mean > worst.mean ? t : worst), { mean: 0 });
  for (const t of result.textMeans)
    if (t.mean > textMeanLevel)
      problems.push(`text "${t.text}" differs by ${t.mean.toFixed(1)} on average`);

  if (state.reading) {
    // The ball lies between the screen's top and the texts of the reading.
    const geometry = await page.evaluate(() => display.geometry);
    const [sx, sy, sw] = geometry.screenArea;
    const readingTop = Math.min(...boxes.filter((b) => b.y > sy + 100 && b.x > sx && b.x < sx + sw).map((b) => b.y));
    const area = { left: sx, top: sy, right: sx + sw, bottom: readingTop };
    const reach = { pixels: (geometry.ballDiameter / 2 + 1) * ratio, scale: ratio };
    let centre;
    if (state.silentTicks) {
      // A fading ball lets what lies beneath show through, so its edge is
      // not one colour: its colour is compared where the in-tune ball sits.
      centre = { x: geometry.balls[1].centre[0] + 0.5, y: geometry.balls[1].centre[1] + 0.5 };
    } else {
      const guess = guessBall(expected, area, ratio);
      const colour = pixel(expected, ...guess);
      centre = settledBall(expected, colour, guess, reach);
      const found = settledBall(shot, colour, guess, reach);
      if (found === null || Math.hypot(found.x - centre.x, found.y - centre.y) > ballCentreTolerance)
        problems.push(`ball at ${JSON.stringify(found)}, the gallery's at ${JSON.stringify(centre)}`);
    }
    const pageColour = coreColour(shot, centre, ratio);
    const galleryColour = coreColour(expected, centre, ratio);
    if (pageColour.some((v, c) => Math.abs(v - galleryColour[c]) > ballColourLevel))
      problems.push(`ball ${pageColour.map(Math.round)}, the gallery's ${galleryColour.map(Math.round)}`);
  }
  return problems;
}

/** The mean colour of the 3 x 3 editor pixels around a centre. */
function coreColour (image, centre, scale) {
  const sum = [0, 0, 0];
  let n = 0;
  for (let y = Math.floor((centre.y - 1.5) * scale); y < Math.ceil((centre.y + 1.5) * scale); ++y)
    for (let x = Math.floor((centre.x - 1.5) * scale); x < Math.ceil((centre.x + 1.5) * scale); ++x) {
      pixel(image, x, y).forEach((v, c) => { sum[c] += v; });
      ++n;
    }
  return sum.map((v) => v / n);
}

/** The ball's centre, found again from each estimate until it settles. */
function settledBall (image, colour, guess, reach) {
  let centre = ballOf(image, colour, guess, reach);
  for (let i = 0; i < 8 && centre !== null; ++i)
    centre = ballOf(image, colour, [centre.x * reach.scale, centre.y * reach.scale], reach);
  return centre;
}

/** The most saturated pixel of the area in the gallery: on the ball. */
function guessBall (image, area, scale) {
  let best = null, bestSpread = -1;
  for (let y = Math.ceil(area.top * scale); y < Math.floor(area.bottom * scale); ++y)
    for (let x = Math.ceil(area.left * scale); x < Math.floor(area.right * scale); ++x) {
      const p = pixel(image, x, y);
      const spread = Math.max(...p) - Math.min(...p);
      if (spread > bestSpread) {
        bestSpread = spread;
        best = [x, y];
      }
    }
  return best;
}

async function openAt (browser, served, ratio) {
  const page = await site.watchedPage(browser);
  // Wide enough for the editor at scale 1 and tall enough for the rest.
  await page.setViewport({ width: 440, height: 600, deviceScaleFactor: ratio });
  await page.goto(served.origin + '/', { waitUntil: 'load' });
  await page.waitForFunction(() => typeof display !== 'undefined' && display !== null, { timeout: 20000 });
  const scale = await page.evaluate(() => display.scale);
  if (scale !== 1)
    throw new Error(`the editor is drawn at ${scale}, not 1`);
  return page;
}

async function main () {
  fs.mkdirSync(workDir, { recursive: true });
  const readings = new Map();
  for (const state of gallery)
    if (state.cents !== undefined && ! readings.has(state.cents))
      readings.set(state.cents, readingFor(state.cents));
  const states = gallery.map((s) => ({ ...s, reading: readings.get(s.cents) }));

  const served = await site.serve(path.resolve(siteDir));
  const browser = await site.launch();
  const cases = [];
  for (const ratio of [1, 2]) {
    for (const state of states) {
      cases.push([`${state.file} at a device pixel ratio of ${ratio}`, async () => {
        const page = await openAt(browser, served, ratio);
        const problems = await problemsOf(page, state, ratio);
        site.checkNoErrors(page);
        console.log(`     (${state.file} x${ratio}: the texts differ by ${problems.worstText.mean.toFixed(1)} at most, in "${problems.worstText.text}")`);
        await page.close();
        if (problems.length > 0)
          throw new Error(problems.join('\n'));
      }]);
    }
  }

  // Each doctored painter is one fault a real change could bring; the
  // comparison must see every one.
  const doctored = [
    ['the ball a pixel to the right', `const replay = SceneReplay.prototype.ellipse;
      SceneReplay.prototype.ellipse = function (op) { replay.call(this, op.width === 34 && op.colour !== 0xff0c1012 ? { ...op, x: op.x + 1 } : op); };`],
    ['the gauge line with its red a quarter off', `const stroke = SceneReplay.prototype.stroke;
      SceneReplay.prototype.stroke = function (op) { stroke.call(this, op.path.some((step) => step.kind === stepKinds.quadraticTo) && op.thickness < 2
        ? { ...op, colour: op.colour ^ 0x00400000 } : op); };`],
    ['texts a tenth too large', `const text = SceneReplay.prototype.text;
      SceneReplay.prototype.text = function (op, box) { text.call(this, { ...op, fontHeight: op.fontHeight * 1.1 }, box); };`],
    ['square corners on the panel', `SceneReplay.prototype.roundedRectangle = function (op) {
      this.context.beginPath(); this.context.rect(op.x, op.y, op.width, op.height); };`]
  ];
  for (const [name, script] of doctored) {
    cases.push([`a painter with ${name} fails`, async () => {
      const page = await openAt(browser, served, 1);
      await page.evaluate(script);
      const problems = await problemsOf(page, states[1], 1);
      await page.close();
      if (problems.length === 0)
        throw new Error('the doctored painter passed');
      console.log(`     (${name}: ${problems[0].slice(0, 100)})`);
    }]);
  }

  cases.push(['closing', async () => {
    await site.close(browser);
    served.server.close();
  }]);
  await site.run(cases);
}

main();
