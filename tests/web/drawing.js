// Drawing only on change: over a tone and the silence after it, the page
// paints the canvas at most once per display tick, and not at all once the
// held reading has faded, although it still listens.
//
//   node drawing.js SITE_DIR ORVANTA_ANALYZE WORK_DIR
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const site = require('./site');
const wav = require('./wav');

const [siteDir, , workDir] = process.argv.slice(2);
const rate = 48000;

/** Counts the page's ticks, and its paints: the JavaScript tasks that draw
    anything on a 2D canvas. */
function countPaints () {
  window.paints = [];
  window.ticks = 0;
  let painting = false;
  for (const name of ['fillRect', 'fill', 'stroke', 'fillText', 'clearRect']) {
    const original = CanvasRenderingContext2D.prototype[name];
    CanvasRenderingContext2D.prototype[name] = function (...args) {
      if (! painting) {
        painting = true;
        window.paints.push(performance.now());
        setTimeout(() => { painting = false; }, 0);
      }
      return original.apply(this, args);
    };
  }
  document.addEventListener('DOMContentLoaded', () => {
    const tick = TunerCanvas.prototype.tick;
    TunerCanvas.prototype.tick = function (...args) {
      ++window.ticks;
      return tick.apply(this, args);
    };
  });
}

async function main () {
  fs.mkdirSync(workDir, { recursive: true });
  const mic = path.join(workDir, 'mic-tone-then-silence.wav');
  wav.write(mic, rate, [...wav.tone(440, rate, 1.5), ...wav.silence(rate, 6.0)], 16);
  const served = await site.serve(path.resolve(siteDir));
  const browser = await site.launch(site.fakeMicrophone(mic));

  await site.run([
    ['a tone, then silence: a paint a tick at most, and none after the fade', async () => {
      const page = await site.openedIn(browser, served, site.viewports.phone, (p) => p.evaluateOnNewDocument(countPaints));
      await site.tunerDrawn(page);
      const before = await page.evaluate(() => ({ paints: window.paints.length, ticks: window.ticks }));
      await site.listensAndShows(page, 'A');
      // The fade ends with the note gone.
      await page.waitForFunction(() => document.getElementById('note').textContent === '', { timeout: 20000 });
      const faded = await page.evaluate(() => ({ paints: window.paints.length, ticks: window.ticks, at: performance.now() }));
      await new Promise((resolve) => setTimeout(resolve, 3000));
      const after = await page.evaluate(() => ({ paints: window.paints.length, ticks: window.ticks,
        listening: listening !== null }));
      await page.click('#stop');

      const tonePaints = faded.paints - before.paints;
      const toneTicks = faded.ticks - before.ticks;
      console.log(`     (${tonePaints} paints in ${toneTicks} ticks of the tone and its fade; ` +
        `${after.paints - faded.paints} paints in ${after.ticks - faded.ticks} ticks of silence)`);
      if (! after.listening)
        throw new Error('the page stopped listening');
      if (tonePaints === 0 || tonePaints > toneTicks)
        throw new Error(`${tonePaints} paints in ${toneTicks} ticks`);
      if (after.ticks - faded.ticks < 30)
        throw new Error(`only ${after.ticks - faded.ticks} ticks in 3 s of silence: the tick is not running`);
      if (after.paints !== faded.paints)
        throw new Error(`${after.paints - faded.paints} paints in silence after the fade`);
      site.checkNoErrors(page);
      await page.close();
    }],

    site.closing(browser, served)
  ]);
}

main();
