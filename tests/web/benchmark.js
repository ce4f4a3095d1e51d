// What the page costs, measured and printed, never checked: the share of a
// core its main thread takes before Start, listening in silence and on a
// held tone (Chromium's own count of the main thread's task time, over
// 15 s each, with software rendering), and the time from Start to the
// first reading. The worklet's cost is web.same-readings' to print. Not a
// CTest case:
//
//   NODE_PATH=build/tests/web/npm/node_modules node tests/web/benchmark.js build/web/site WORK_DIR
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const site = require('./site');
const wav = require('./wav');

const [siteDir, workDir] = process.argv.slice(2);
const rate = 48000;
const seconds = 15;
const starts = 5;

/** The main thread's task time over `ms`, as a share of that time. */
async function mainThreadShare (page, ms) {
  const client = await page.createCDPSession();
  await client.send('Performance.enable');
  const taskSeconds = async () => (await client.send('Performance.getMetrics')).metrics
    .find((m) => m.name === 'TaskDuration').value;
  const before = await taskSeconds();
  await new Promise((resolve) => setTimeout(resolve, ms));
  const after = await taskSeconds();
  await client.detach();
  return (after - before) / (ms / 1000);
}

async function measure (what, samples, listen) {
  fs.mkdirSync(workDir, { recursive: true });
  const mic = path.join(workDir, `mic-${what}.wav`);
  wav.write(mic, rate, samples, 16);
  const served = await site.serve(path.resolve(siteDir));
  const browser = await site.launch([...site.fakeMicrophone(mic), '--disable-gpu']);
  const page = await site.openedIn(browser, served, site.viewports.phone);
  await site.tunerDrawn(page);
  if (listen) {
    await page.click('#start');
    await page.waitForFunction(() => ! document.getElementById('stop').disabled, { timeout: 20000 });
    await new Promise((resolve) => setTimeout(resolve, 2000));
  }
  const share = await mainThreadShare(page, seconds * 1000);
  console.log(`${what}: the main thread ${(share * 100).toFixed(2)} % of a core over ${seconds} s`);
  await site.close(browser);
  served.server.close();
}

async function startToReading () {
  const mic = path.join(workDir, 'mic-start.wav');
  wav.write(mic, rate, wav.tone(440, rate, 5), 16);
  const served = await site.serve(path.resolve(siteDir));
  const browser = await site.launch([...site.fakeMicrophone(mic), '--disable-gpu']);
  const times = [];
  for (let i = 0; i < starts; ++i) {
    const page = await site.openedIn(browser, served, site.viewports.phone);
    await site.tunerDrawn(page);
    times.push(await page.evaluate(() => new Promise((resolve) => {
      const pressed = performance.now();
      const note = document.getElementById('note');
      new MutationObserver(() => { if (note.textContent !== '') resolve(performance.now() - pressed); })
        .observe(note, { childList: true, characterData: true, subtree: true });
      document.getElementById('start').click();
    })));
    await page.close();
  }
  times.sort((a, b) => a - b);
  console.log(`Start to the first reading: median ${times[starts >> 1].toFixed(0)} ms ` +
    `(${times.map((t) => t.toFixed(0)).join(', ')})`);
  await site.close(browser);
  served.server.close();
}

async function main () {
  await measure('before Start', wav.silence(rate, 1), false);
  await measure('silence', wav.silence(rate, seconds + 5), true);
  await measure('a held tone', wav.tone(440, rate, seconds + 5), true);
  await startToReading();
}

main();
