// The panel around the canvas on a phone: its buttons in the panel's
// colours, every touch target at least 44 x 44 CSS pixels (the canvas's
// controls through larger elements over them), Start in its place when it
// is pressed, and a Start pressed before the page is ready.
//
//   node panel.js SITE_DIR ORVANTA_ANALYZE WORK_DIR
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const site = require('./site');

const [siteDir, , workDir] = process.argv.slice(2);
const geometry = JSON.parse(fs.readFileSync(path.join(siteDir, 'display-geometry.json'), 'utf8'));
const { phone, phoneTurned } = site.viewports;
const smallestTarget = 44; // CSS pixels each way

/** display-geometry.json's "AARRGGBB" as CSS's "rgb(r, g, b)". */
const cssOf = (argb) => `rgb(${site.rgbOf(argb).join(', ')})`;

/** The box of an element and what is on top at its middle. */
const boxOf = (page, selector) => page.$eval(selector, (e) => {
  const r = e.getBoundingClientRect();
  const top = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
  return { left: r.left, top: r.top, width: r.width, height: r.height, reachable: top === e || e.contains(top) };
});

async function main () {
  const { served, browser } = await site.servedWithA440(siteDir, workDir);

  await site.run([
    ['Start, Stop and the input list wear the panel\'s colours', async () => {
      const page = await site.openedIn(browser, served, phone);
      await site.tunerDrawn(page);
      // The input list shows with two inputs or more; here it is shown as it would be.
      const looks = await page.evaluate(() => {
        document.getElementById('device-choice').hidden = false;
        return ['start', 'stop', 'device'].map((id) => {
          const s = getComputedStyle(document.getElementById(id));
          return { id, background: s.backgroundColor, color: s.color, scheme: s.colorScheme };
        });
      });
      const face = cssOf(geometry.palette.controlFaceColour);
      const wrong = looks.filter((l) => l.background !== face);
      if (wrong.length > 0)
        throw new Error(`not the panel's ${face}: ${JSON.stringify(wrong)}`);
      await page.close();
    }],

    ['every touch target is at least 44 x 44 CSS pixels, and reachable', async () => {
      for (const viewport of [phone, phoneTurned]) {
        const page = await site.openedIn(browser, served, viewport);
        await site.tunerDrawn(page);
        for (const selector of ['#unit', '#reference-control', '#start', '#stop']) {
          const box = await boxOf(page, selector);
          if (box.width < smallestTarget - 0.01 || box.height < smallestTarget - 0.01 || ! box.reachable)
            throw new Error(`${selector} at ${viewport.width}x${viewport.height}: ${JSON.stringify(box)}`);
        }
        await page.close();
      }
    }],

    ['a tap inside the unit button\'s area but outside its drawing switches the unit', async () => {
      const page = await site.openedIn(browser, served, phone);
      await site.tunerDrawn(page);
      const place = await site.placeOf(page, 'unitButton');
      const drawnHeight = geometry.unitButton[3] * place.scale;
      const box = await boxOf(page, '#unit');
      // Below the drawn button, inside the element's area.
      const y = place.y + (drawnHeight / 2 + box.height / 2) / 2;
      if (y <= place.y + drawnHeight / 2)
        throw new Error(`the button's element is no taller than its drawing: ${JSON.stringify(box)}`);
      const unit = () => page.evaluate(() => display.frameValues().showHz);
      const before = await unit();
      await page.touchscreen.tap(place.x, y);
      await page.waitForFunction((b) => display.frameValues().showHz !== b, { timeout: 3000 }, before).catch(() => {});
      if (await unit() === before)
        throw new Error('the tap beside the drawn button did nothing');
      await page.close();
    }],

    ['Start keeps its place when it is pressed', async () => {
      const page = await site.openedIn(browser, served, phone);
      await site.tunerDrawn(page);
      const before = await boxOf(page, '#start');
      await site.listensAndShows(page, 'A');
      await page.waitForFunction(() => ! document.getElementById('stop').disabled, { timeout: 5000 });
      // The input list, when there are two inputs or more, comes too.
      await page.evaluate(() => { document.getElementById('device-choice').hidden = false; });
      const after = await boxOf(page, '#start');
      if (['left', 'top', 'width', 'height'].some((k) => Math.abs(before[k] - after[k]) > 0.5))
        throw new Error(`Start moved: ${JSON.stringify(before)} -> ${JSON.stringify(after)}`);
      await page.screenshot({ path: path.join(workDir, 'phone-listening.png') });
      await page.close();
    }],

    ['Start pressed before the page is ready says so, and works once it is', async () => {
      const page = await site.watchedPage(await browser.createBrowserContext());
      await page.setViewport(phone);
      const gate = await site.holdBack(page, ['orvanta.wasm']);
      page.goto(served.origin + '/').catch(() => {});
      await page.waitForFunction(() => document.getElementById('start') !== null
        && getComputedStyle(document.getElementById('start')).display !== 'none', { timeout: 20000 });
      await page.waitForFunction(() => typeof tunerModule !== 'undefined', { timeout: 20000 });
      await page.click('#start').catch(() => {});
      const waiting = await page.evaluate(() => ({
        disabled: document.getElementById('start').disabled,
        status: (document.getElementById('status') || { innerText: '' }).innerText.trim(),
        message: document.getElementById('message').hidden ? '' : document.getElementById('message').innerText
      }));
      if (! waiting.disabled || waiting.status === '' || waiting.message !== '')
        throw new Error('before the page is ready: ' + JSON.stringify(waiting));
      gate.release();
      await page.waitForFunction(() => ! document.getElementById('start').disabled, { timeout: 20000 });
      const status = await page.$eval('#status', (s) => s.innerText.trim());
      if (status !== '')
        throw new Error(`still says "${status}" when ready`);
      await site.listensAndShows(page, 'A');
      site.checkNoErrors(page);
      await page.close();
    }],

    site.closing(browser, served)
  ]);
}

main();
