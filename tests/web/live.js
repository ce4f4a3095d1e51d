// Live: Chromium's fake microphone plays a WAV file in a loop; after
// "Start" the canvas shows the ball where display-geometry.json puts it,
// and the page's accessible text the note and the readout.
//
//   node live.js SITE_DIR ORVANTA_ANALYZE WORK_DIR
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const site = require('./site');
const wav = require('./wav');

const [siteDir, , workDir] = process.argv.slice(2);

/** The note and cents texts, read every 50 ms for `seconds`. */
async function watchReadings (page, seconds) {
  const seen = [];
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    seen.push(await page.evaluate(() => ({
      note: document.getElementById('note').textContent,
      cents: document.getElementById('readout').textContent
    })));
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return seen;
}

function median (values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

/** Listens to a tone through the fake microphone and checks what the page shows. */
async function listenTo (frequencyHz, expectedNote, expectedCents, served) {
  const file = path.join(workDir, `mic-${frequencyHz}.wav`);
  wav.write(file, 48000, wav.tone(frequencyHz, 48000, 2.0), 16);

  const browser = await site.launch(site.fakeMicrophone(file));
  try {
    const page = await site.watchedPage(browser);
    await page.goto(served.origin + '/', { waitUntil: 'load' });
    await page.click('#start');
    await page.waitForFunction(() => document.getElementById('note').textContent !== '', { timeout: 20000 });

    // The smoothing settles on the tone before the readings are counted.
    await new Promise((resolve) => setTimeout(resolve, 1000));
    const seen = (await watchReadings(page, 3)).filter((r) => r.note !== '');
    const cents = seen.map((r) => Number(r.cents.replace(' ct', '')));
    const outliers = seen.filter((r, i) => r.note !== expectedNote || Math.abs(cents[i] - expectedCents) > 1.0);

    // The fake capture breaks now and then, and a reading taken across a
    // break drifts: the median and the share of such readings are checked,
    // not every one.
    if (seen.length < 20)
      throw new Error(`only ${seen.length} readings with a note in 3 s`);
    if (median(cents) < expectedCents - 0.15 || median(cents) > expectedCents + 0.15)
      throw new Error(`median ${median(cents)} ct, not ${expectedCents}`);
    if (outliers.length > seen.length / 10)
      throw new Error(`${outliers.length} of ${seen.length} readings away from ${expectedNote} ${expectedCents} ct: `
        + JSON.stringify(outliers.slice(0, 5)));
    // Settled, the in-tune ball in its colour at its centre, read from the
    // canvas: the median of nine looks 100 ms apart, as a look taken across
    // a break of the capture finds the ball drifted with its reading.
    if (expectedCents === 0) {
      const looks = [];
      let wanted;
      for (let look = 0; look < 9; ++look) {
        const ball = await page.evaluate(() => {
          const [x, y] = display.geometry.balls.find((b) => b.cents === 0).centre;
          const s = display.deviceScale;
          const p = display.context.getImageData(Math.floor((x + 0.5) * s), Math.floor((y + 0.5) * s), 1, 1).data;
          return { pixel: [...p.slice(0, 3)], colour: display.geometry.balls.find((b) => b.cents === 0).colour };
        });
        looks.push(ball.pixel);
        wanted = site.rgbOf(ball.colour);
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
      const pixel = [0, 1, 2].map((c) => median(looks.map((p) => p[c])));
      // A live reading wanders by a few tenths of a cent, which moves the
      // colour towards amber by about 1.4 levels of red per tenth.
      if (pixel.some((v, c) => Math.abs(v - wanted[c]) > 12))
        throw new Error(`the ball's centre is ${pixel} (looks ${JSON.stringify(looks)}), not ${wanted}`);
    }

    console.log(`${frequencyHz} Hz: median ${median(cents)} ct, ${outliers.length} of ${seen.length} outliers`);

    // A new reference reaches the worklet while it listens: against 432 Hz
    // the tone lies 1200 log2 (f / 432) cents above A (440 Hz: +31.8).
    await site.tunerDrawn(page);
    await site.dragReference(page, -32);
    if (await site.referenceShown(page) !== '432 Hz')
      throw new Error('the drag gave ' + await site.referenceShown(page));
    const aboveA = 1200 * Math.log2(frequencyHz / 432);
    const shifted = aboveA - 100 * Math.round(aboveA / 100);
    await page.waitForFunction((want) => {
      const cents = Number(document.getElementById('readout').textContent.replace(' ct', ''));
      return Math.abs(cents - want) <= 0.15;
    }, { timeout: 10000 }, shifted);

    // Stop releases the microphone and closes the audio, and the reading goes.
    await page.evaluate(() => { window.heard = listening; });
    await page.click('#stop');
    // The last reading fades out as it does when the sound stops.
    await page.waitForFunction(() => document.getElementById('note').textContent === '', { timeout: 5000 });
    const stopped = await page.evaluate(async () => {
      return {
        tracks: window.heard.stream.getTracks().map((t) => t.readyState),
        context: window.heard.context.state,
        note: document.getElementById('note').textContent,
        startDisabled: document.getElementById('start').disabled
      };
    });
    if (stopped.tracks.some((state) => state !== 'ended') || stopped.context !== 'closed'
      || stopped.note !== '' || stopped.startDisabled)
      throw new Error('after Stop: ' + JSON.stringify(stopped));

    site.checkSameOrigin(page, served.origin);
    site.checkNoErrors(page);
  } finally {
    await site.close(browser);
  }
}

/** A tone then silence: the ball and texts fade out over the hold's ticks
    and leave the idle display, as the canvas's pixels at the ball's centre
    show on every frame the browser draws.
*/
async function fadesOut (served) {
  const file = path.join(workDir, 'mic-then-silence.wav');
  wav.write(file, 48000, [...wav.tone(440, 48000, 1.5), ...wav.silence(48000, 3.0)], 16);
  const browser = await site.launch(site.fakeMicrophone(file));
  try {
    const page = await site.watchedPage(browser);
    await page.goto(served.origin + '/', { waitUntil: 'load' });
    await site.tunerDrawn(page);
    await page.click('#start');
    const seen = await page.evaluate(() => new Promise((resolve, reject) => {
      const [x, y] = display.geometry.balls.find((b) => b.cents === 0).centre;
      const samples = [];
      let lit = false;
      const look = () => {
        const s = display.deviceScale;
        const [r, g, b] = display.context.getImageData(Math.floor((x + 0.5) * s), Math.floor((y + 0.5) * s), 1, 1).data;
        const note = document.getElementById('note').textContent;
        samples.push({ g, note });
        lit = lit || note === 'A';
        // Idle again after a lit display: done.
        if (lit && note === '' && samples.length > 2)
          return resolve(samples);
        if (samples.length > 2000)
          return reject(new Error('no fade seen'));
        requestAnimationFrame(look);
      };
      requestAnimationFrame(look);
    }));
    const probes = await page.evaluate(() => display.geometry.probes);
    const wellGreen = parseInt(probes.well.colour.slice(4, 6), 16);
    const litGreen = Math.max(...seen.map((s) => s.g));
    // From the last fully lit frame the ball's green falls through levels
    // of its own, never rising, and ends on the bare well.
    const lastFull = seen.map((s) => s.g >= litGreen - 8).lastIndexOf(true);
    const fading = seen.slice(lastFull).map((s) => s.g);
    const between = new Set(fading.filter((g) => g < litGreen - 8 && g > wellGreen + 8));
    if (fading.some((g, i) => i > 0 && g > fading[i - 1] + 2))
      throw new Error('the fade rises: ' + JSON.stringify(fading));
    const end = seen[seen.length - 1].g;
    if (Math.abs(end - wellGreen) > 2)
      throw new Error(`idle well green ${end}, not ${wellGreen}`);
    if (between.size < 2)
      throw new Error('no fade between lit and idle: ' + JSON.stringify(fading));
    console.log(`fade: green ${litGreen} through ${[...between].join(', ')} to ${end}`);
    site.checkNoErrors(page);
  } finally {
    await site.close(browser);
  }
}

async function main () {
  fs.mkdirSync(workDir, { recursive: true });
  const served = await site.serve(path.resolve(siteDir));
  await site.run([
    ['440 Hz reads A at +0.0 ct', () => listenTo(440, 'A', 0, served)],
    ['445 Hz reads A at +19.6 ct', () => listenTo(445, 'A', 19.6, served)],
    ['silence fades to the idle display', () => fadesOut(served)],
    ['closing', async () => served.server.close()]
  ]);
}

main();
