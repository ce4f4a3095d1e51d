// Layout: the tuner fits the view after every turn, resize and change of
// pixel density, drawn sharp; it keeps its place while the page loads; the
// page is dark from its first paint, and the manifest gives an installed
// app its colours and icons.
//
//   node layout.js SITE_DIR ORVANTA_ANALYZE WORK_DIR
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const site = require('./site');
const png = require('./png');

const [siteDir, , workDir] = process.argv.slice(2);
const geometry = JSON.parse(fs.readFileSync(path.join(siteDir, 'display-geometry.json'), 'utf8'));
const { phone, phoneTurned, desktop } = site.viewports;

const { rgbOf } = site;
const background = rgbOf(geometry.palette.backgroundColour);

/** Where the canvas is, against the view, and its backing store. */
function canvasFit (page) {
  return page.evaluate(() => {
    const c = document.getElementById('tuner');
    const r = c.getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height,
      backingWidth: c.width, backingHeight: c.height, ratio: devicePixelRatio, innerWidth, innerHeight,
      scrollWidth: document.documentElement.scrollWidth };
  });
}

/** Fails unless the canvas lies inside the view, as large as the view
    allows in one direction, with a backing pixel for every device pixel.
*/
async function expectFitted (page, what) {
  // The backing store follows the box a frame after a resize: a headless
  // page draws a frame when it is asked for a screenshot.
  await page.screenshot();
  await page.waitForFunction(() => {
    const c = document.getElementById('tuner');
    const r = c.getBoundingClientRect();
    return Math.abs(c.width - r.width * devicePixelRatio) <= 1.5;
  }, { timeout: 3000 }).catch(() => {});
  const f = await canvasFit(page);
  const problems = [];
  if (f.left < -0.5 || f.top < -0.5 || f.right > f.innerWidth + 0.5 || f.bottom > f.innerHeight + 0.5)
    problems.push('cut off');
  if (f.scrollWidth > f.innerWidth)
    problems.push('the page is wider than the view');
  if (Math.max(f.width / f.innerWidth, f.height / f.innerHeight) < 0.99)
    problems.push('smaller than the view allows');
  if (Math.abs(f.backingWidth - f.width * f.ratio) > 1.5 || Math.abs(f.backingHeight - f.height * f.ratio) > 1.5)
    problems.push('blurred: its backing store is not one pixel per device pixel');
  if (problems.length > 0)
    throw new Error(`${what}: ${problems.join(', ')}: ${JSON.stringify(f)}`);
}

/** Shows an in-tune reading, as the gallery's. */
const showInTune = (page) => page.evaluate(() => {
  display.setFrame({ frequencyHz: 440, cents: 0, noteNumber: 69, hasPitch: true, holdLevel: 1, showHz: false });
  draw();
});

async function main () {
  fs.mkdirSync(workDir, { recursive: true });
  const served = await site.serve(path.resolve(siteDir));
  const browser = await site.launch();

  await site.run([
    ['a phone turned to landscape and back, and a desktop window narrowed to a phone\'s width', async () => {
      const page = await site.openedIn(browser, served, phone);
      await site.tunerDrawn(page);
      await expectFitted(page, 'upright');
      for (const [viewport, what] of [[phoneTurned, 'turned'], [phone, 'upright again'], [phoneTurned, 'turned again'],
        [phone, 'upright a third time']]) {
        await page.setViewport(viewport);
        await expectFitted(page, what);
      }
      await page.setViewport({ ...desktop });
      await expectFitted(page, 'a desktop window');
      for (const width of [390, 700, 1280]) {
        await page.setViewport({ ...desktop, width });
        await expectFitted(page, `a desktop window ${width} px wide`);
      }
      site.checkNoErrors(page);
      await page.close();
    }],

    ['a change of pixel density alone draws the canvas at the new density', async () => {
      const page = await site.openedIn(browser, served, desktop);
      await site.tunerDrawn(page);
      await expectFitted(page, 'at 1');
      for (const deviceScaleFactor of [2, 1.5, 3]) {
        await page.setViewport({ ...desktop, deviceScaleFactor });
        await expectFitted(page, `at ${deviceScaleFactor}`);
      }
      await page.close();
    }],

    ['nothing moves while the page loads', async () => {
      // The module and the geometry are held back, so the page is seen
      // before and after they arrive.
      let gate = null;
      const page = await site.openedIn(browser, served, desktop, async (p) => {
        gate = await site.holdBack(p, ['orvanta.wasm', 'display-geometry.json']);
        await p.evaluateOnNewDocument(() => {
          window.layoutShifts = [];
          new PerformanceObserver((list) => window.layoutShifts.push(...list.getEntries().map((e) => e.value)))
            .observe({ type: 'layout-shift', buffered: true });
        });
      });
      const places = () => page.evaluate(() => ['tuner', 'start', 'stop'].map((id) => {
        const r = document.getElementById(id).getBoundingClientRect();
        return [id, Math.round(r.left), Math.round(r.top), Math.round(r.width), Math.round(r.height)].join(' ');
      }));
      const before = await places();
      if (gate.held().length === 0)
        throw new Error('nothing was held back');
      gate.release();
      await site.tunerDrawn(page);
      await new Promise((resolve) => setTimeout(resolve, 300));
      const after = await places();
      const shift = await page.evaluate(() => window.layoutShifts.reduce((a, b) => a + b, 0));
      if (JSON.stringify(before) !== JSON.stringify(after) || shift > 0.01)
        throw new Error(`moved: ${before.join(', ')} -> ${after.join(', ')}; layout shift ${shift}`);
      await page.close();
    }],

    ['the first paint is dark, with the panel\'s buttons, before any script has run', async () => {
      for (const viewport of [phone, desktop]) {
        const page = await site.watchedPage(await browser.createBrowserContext());
        await page.setViewport(viewport);
        const gate = await site.holdBack(page, ['tuner.js', 'tuner-display.js', 'orvanta.wasm']);
        // The scripts never arrive, so the page never ends loading.
        page.goto(served.origin + '/').catch(() => {});
        await page.waitForFunction(() => performance.getEntriesByType('paint').length > 0, { timeout: 20000 });
        const shot = png.decode(await page.screenshot());
        const corners = [[2, 2], [shot.width - 3, 2], [2, shot.height - 3], [shot.width - 3, shot.height - 3]];
        for (const [x, y] of corners) {
          const at = (y * shot.width + x) * 4;
          const pixel = [...shot.data.subarray(at, at + 3)];
          if (pixel.slice(0, 3).some((v, c) => Math.abs(v - background[c]) > 2))
            throw new Error(`at ${x},${y} the first paint is ${pixel}, not the background ${background}`);
        }
        const start = await page.$eval('#start', (b) => getComputedStyle(b).backgroundColor);
        const face = rgbOf(geometry.palette.controlFaceColour);
        if (start !== `rgb(${face.join(', ')})`)
          throw new Error(`Start is ${start} before the script runs, not the panel's ${face}`);
        gate.release();
        await page.close();
      }
    }],

    ['the manifest gives the panel\'s colours and an installed app\'s icons', async () => {
      const manifest = JSON.parse(fs.readFileSync(path.join(siteDir, 'manifest.webmanifest'), 'utf8'));
      const wanted = '#' + geometry.palette.backgroundColour.slice(2).toLowerCase();
      if (manifest.background_color !== wanted || manifest.theme_color !== wanted)
        throw new Error(`background_color ${manifest.background_color}, theme_color ${manifest.theme_color}, not ${wanted}`);
      const sizes = [];
      for (const icon of manifest.icons) {
        const image = png.decode(fs.readFileSync(path.join(siteDir, icon.src)));
        if (icon.sizes !== `${image.width}x${image.height}`)
          throw new Error(`${icon.src} is ${image.width}x${image.height}, not ${icon.sizes}`);
        sizes.push(image.width);
      }
      for (const size of [192, 512])
        if (! sizes.includes(size))
          throw new Error(`no ${size} px icon: ${sizes}`);
      // A context of its own is incognito, where nothing is installed.
      const page = await site.watchedPage(browser);
      await page.goto(served.origin + '/', { waitUntil: 'load' });
      const client = await page.createCDPSession();
      const { installabilityErrors } = await client.send('Page.getInstallabilityErrors');
      if (installabilityErrors.length > 0)
        throw new Error('not installable: ' + JSON.stringify(installabilityErrors));
      await page.close();
    }],

    // For a person to look at: WORK_DIR/{phone,phone-turned,desktop-x1,desktop-x2}.png.
    ['screenshots of the phone in both turns and the desktop at 1 and 2', async () => {
      for (const [name, viewport] of [['phone', phone], ['phone-turned', phoneTurned], ['desktop-x1', desktop],
        ['desktop-x2', { ...desktop, deviceScaleFactor: 2 }]]) {
        const page = await site.openedIn(browser, served, viewport);
        await site.tunerDrawn(page);
        await showInTune(page);
        await expectFitted(page, name);
        await page.screenshot({ path: path.join(workDir, name + '.png') });
        await page.close();
      }
    }],

    site.closing(browser, served)
  ]);
}

main();
