// Offline, installable, private: after a first visit the tuner loads and
// listens with the network cut, Chromium finds it installable, and it keeps
// the reference across a reload without a cookie or a request elsewhere.
//
//   node offline.js SITE_DIR ORVANTA_ANALYZE WORK_DIR
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const site = require('./site');
const wav = require('./wav');

const [siteDir, , workDir] = process.argv.slice(2);

async function main () {
  fs.mkdirSync(workDir, { recursive: true });
  const file = path.join(workDir, 'mic.wav');
  wav.write(file, 48000, wav.tone(440, 48000, 1.0), 16);

  const served = await site.serve(path.resolve(siteDir));
  const browser = await site.launch(site.fakeMicrophone(file));
  const page = await site.watchedPage(browser);

  const listensAndReadsA = async () => {
    await site.listensAndShows(page, 'A');
    await page.click('#stop');
  };

  await site.run([
    ['the first visit installs the service worker', async () => {
      await page.goto(served.origin + '/', { waitUntil: 'load' });
      await page.evaluate(() => navigator.serviceWorker.ready);
      await page.reload({ waitUntil: 'load' });
      const controlled = await page.evaluate(() => navigator.serviceWorker.controller !== null);
      if (! controlled)
        throw new Error('the page is not controlled by its service worker');
    }],

    ['installable', async () => {
      const session = await page.createCDPSession();
      const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
      if (installabilityErrors.length > 0)
        throw new Error(JSON.stringify(installabilityErrors));
    }],

    ['a reload keeps the reference', async () => {
      await site.tunerDrawn(page);
      await site.dragReference(page, -16);
      if (await site.referenceShown(page) !== '436 Hz')
        throw new Error('the drag gave ' + await site.referenceShown(page));
      await page.reload({ waitUntil: 'load' });
      await page.waitForFunction(() => document.getElementById('reference').textContent === '436 Hz', { timeout: 10000 });
    }],

    ['with the network cut it still loads and tunes', async () => {
      served.server.close();
      await page.setOfflineMode(true);
      await page.reload({ waitUntil: 'load' });
      await listensAndReadsA();
    }],

    ['no cookie, no request to another origin, no uncaught exception', async () => {
      const cookies = await browser.cookies();
      if (cookies.length > 0 || (await page.evaluate(() => document.cookie)) !== '')
        throw new Error('cookies: ' + JSON.stringify(cookies));
      site.checkSameOrigin(page, served.origin);
      site.checkNoErrors(page);
    }],

    ['closing', () => site.close(browser)]
  ]);
}

main();
