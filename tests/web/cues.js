// What the page tells a musician who is not looking: the announcer's
// sentences (spoken on a new note and into or out of tune, otherwise at most
// every 2 s, never in silence) and the "Vibrate when in tune" switch, over a
// scripted tone: flat, in tune, sharp, in tune again, silence.
//
//   node cues.js SITE_DIR ORVANTA_ANALYZE WORK_DIR
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const site = require('./site');
const wav = require('./wav');

const [siteDir, , workDir] = process.argv.slice(2);
const rate = 48000;
const a4 = 440;
const off = (cents) => a4 * 2 ** (cents / 1200);
const repeatMilliseconds = 2000;

// The sentence for each reading, by the page's own function.
const sentences = [
  [{ note: 'A', readout: '+0.4 ct', cents: 0.4, showHz: false, inTune: true }, 'A, in tune'],
  [{ note: 'A', readout: '+7.2 ct', cents: 7.2, showHz: false, inTune: false }, 'A, 7 cents sharp'],
  [{ note: 'Eb', readout: '-12.4 ct', cents: -12.4, showHz: false, inTune: false }, 'E flat, 12 cents flat'],
  [{ note: 'C#', readout: '-1.2 ct', cents: -1.2, showHz: false, inTune: false }, 'C sharp, 1 cent flat'],
  [{ note: 'Bb', readout: '+49.6 ct', cents: 49.6, showHz: false, inTune: false }, 'B flat, 50 cents sharp'],
  [{ note: 'A', readout: '441.0 Hz', cents: 3.9, showHz: true, inTune: false }, 'A, 441 hertz'],
  [{ note: 'F#', readout: '370.4 Hz', cents: 1, showHz: true, inTune: true }, 'F sharp, 370.4 hertz']
];

async function main () {
  fs.mkdirSync(workDir, { recursive: true });
  const mic = path.join(workDir, 'mic-flat-in-tune-sharp-in-tune.wav');
  wav.write(mic, rate, [...wav.tone(off(-15), rate, 1.5), ...wav.tone(a4, rate, 1.5), ...wav.tone(off(15), rate, 1.5),
    ...wav.tone(a4, rate, 1.5), ...wav.silence(rate, 2.5)], 16);
  const served = await site.serve(path.resolve(siteDir));
  const browser = await site.launch(site.fakeMicrophone(mic));

  await site.run([
    ['the sentences: the note spoken, in tune, cents sharp or flat, or hertz', async () => {
      const page = await site.openedIn(browser, served, site.viewports.phone);
      const wrong = await page.evaluate((table) => table.map(([reading, wanted]) => [spokenReading(reading), wanted])
        .filter(([said, wanted]) => said !== wanted), sentences);
      if (wrong.length > 0)
        throw new Error('said, wanted: ' + JSON.stringify(wrong));
      await page.close();
    }],

    ['a tone flat, in tune, sharp, in tune: two vibrations and a few sentences', async () => {
      const page = await site.openedIn(browser, served, site.viewports.phone, (p) => p.evaluateOnNewDocument(() => {
        window.vibrations = [];
        Navigator.prototype.vibrate = function () { window.vibrations.push(performance.now()); return true; };
      }));
      await site.tunerDrawn(page);
      const shown = await page.$eval('#vibrate-choice', (c) => ! c.hidden && c.innerText.trim());
      if (shown !== 'Vibrate when in tune')
        throw new Error(`the switch shows as ${JSON.stringify(shown)}`);
      if (await page.$eval('#vibrate', (v) => v.checked))
        throw new Error('the switch is on at first');
      await page.click('#vibrate');
      await page.evaluate(() => {
        const announcer = document.getElementById('announcer');
        window.said = [];
        window.readingChanges = 0;
        new MutationObserver(() => window.said.push([performance.now(), announcer.textContent]))
          .observe(announcer, { childList: true, characterData: true, subtree: true });
        new MutationObserver(() => ++window.readingChanges)
          .observe(document.getElementById('readout'), { childList: true, characterData: true, subtree: true });
      });
      await site.listensAndShows(page, 'A');
      // Until the silence at the end has faded out the last reading.
      await page.waitForFunction(() => window.said.filter(([, s]) => s === 'A, in tune').length >= 2
        && document.getElementById('note').textContent === '', { timeout: 20000 });
      const silentFrom = await page.evaluate(() => performance.now());
      await new Promise((resolve) => setTimeout(resolve, 1000));
      await page.click('#stop');
      const { vibrations, said, readingChanges, live } = await page.evaluate(() => ({
        vibrations: window.vibrations, said: window.said, readingChanges: window.readingChanges,
        live: ['note', 'readout'].map((id) => document.getElementById(id).closest('[aria-live]') !== null)
      }));
      const sentences = said.map(([, s]) => s);
      console.log(`     (${sentences.length} sentences while the readout changed ${readingChanges} times: ${sentences.join('; ')})`);

      if (vibrations.length !== 2)
        throw new Error(`${vibrations.length} vibrations, not 2`);
      if (live.some((l) => l) || await page.$eval('#announcer', (a) => a.getAttribute('aria-live')) !== 'polite')
        throw new Error('the readout is live, or the announcer is not polite');
      const order = ['flat', 'A, in tune', 'sharp', 'A, in tune'];
      let next = 0;
      for (const s of sentences)
        if (next < order.length && s.includes(order[next]))
          ++next;
      if (next < order.length)
        throw new Error(`not flat, in tune, sharp, in tune in that order: ${sentences.join('; ')}`);
      for (let i = 1; i < said.length; ++i) {
        const [at, s] = said[i];
        const [lastAt, last] = said[i - 1];
        const sameNoteAndTune = s.split(',')[0] === last.split(',')[0] && s.includes('in tune') === last.includes('in tune');
        if (sameNoteAndTune && at - lastAt < repeatMilliseconds)
          throw new Error(`"${last}" then "${s}" after ${(at - lastAt).toFixed(0)} ms`);
      }
      if (said.some(([at]) => at > silentFrom))
        throw new Error('spoken in silence: ' + JSON.stringify(said.filter(([at]) => at > silentFrom)));
      if (sentences.length * 4 > readingChanges)
        throw new Error(`${sentences.length} sentences for ${readingChanges} changes of the readout: it chatters`);
      site.checkNoErrors(page);

      await page.reload({ waitUntil: 'load' });
      await site.tunerDrawn(page);
      if (! await page.$eval('#vibrate', (v) => v.checked))
        throw new Error('the switch is off again after a reload');
      await page.close();
    }],

    site.closing(browser, served)
  ]);
}

main();
