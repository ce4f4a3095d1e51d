// Live: Chromium's fake microphone plays a WAV file in a loop; after
// "Start" the page's accessible text shows the tuner's readings.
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
      cents: document.getElementById('cents').textContent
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

  const browser = await site.launch(['--use-fake-ui-for-media-stream', '--use-fake-device-for-media-stream',
    '--use-file-for-fake-audio-capture=' + file]);
  try {
    const page = await site.watchedPage(browser);
    await page.goto(served.origin + '/', { waitUntil: 'load' });
    await page.click('#start');
    await page.waitForFunction(() => document.getElementById('note').textContent !== '', { timeout: 20000 });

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
    console.log(`${frequencyHz} Hz: median ${median(cents)} ct, ${outliers.length} of ${seen.length} outliers`);

    // A new reference reaches the worklet while it listens: against 432 Hz
    // the tone lies 1200 log2 (f / 432) cents above A (440 Hz: +31.8).
    await page.$eval('#reference', (input) => { input.value = '432'; });
    await page.$eval('#reference', (input) => input.dispatchEvent(new Event('change')));
    const aboveA = 1200 * Math.log2(frequencyHz / 432);
    const shifted = aboveA - 100 * Math.round(aboveA / 100);
    await page.waitForFunction((want) => {
      const cents = Number(document.getElementById('cents').textContent.replace(' ct', ''));
      return Math.abs(cents - want) <= 0.15;
    }, { timeout: 10000 }, shifted);

    // Stop releases the microphone and closes the audio, and the reading goes.
    await page.evaluate(() => { window.heard = listening; });
    await page.click('#stop');
    const stopped = await page.evaluate(async () => {
      await new Promise((resolve) => setTimeout(resolve, 200));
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

async function main () {
  fs.mkdirSync(workDir, { recursive: true });
  const served = await site.serve(path.resolve(siteDir));
  await site.run([
    ['440 Hz reads A at +0.0 ct', () => listenTo(440, 'A', 0, served)],
    ['445 Hz reads A at +19.6 ct', () => listenTo(445, 'A', 19.6, served)],
    ['closing', async () => served.server.close()]
  ]);
}

main();
