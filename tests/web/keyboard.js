// The keyboard and assistive technology: the reference as a slider (its
// keys, its wheel, its values for a screen reader), a visible focus ring on
// every control that meets WCAG 2.2's contrast for focus, and the focus
// passing from Start to Stop and back.
//
//   node keyboard.js SITE_DIR ORVANTA_ANALYZE WORK_DIR
'use strict';

const path = require('node:path');
const site = require('./site');
const png = require('./png');

const [siteDir, , workDir] = process.argv.slice(2);
const { phone, desktop } = site.viewports;

/** WCAG's contrast ratio of two sRGB colours [r, g, b]. */
function contrast (a, b) {
  const luminance = (rgb) => {
    const [r, g, bl] = rgb.map((v) => {
      const c = v / 255;
      return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
  };
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

/** Presses Tab until `selector` has the focus; fails after `limit` presses. */
async function tabTo (page, selector, limit = 8) {
  for (let i = 0; i < limit; ++i) {
    await page.keyboard.press('Tab');
    if (await page.evaluate((s) => document.activeElement === document.querySelector(s), selector))
      return;
  }
  throw new Error(`${limit} presses of Tab never reached ${selector}`);
}

/** What the slider tells a screen reader, and what the page shows and keeps. */
const sliderState = (page) => page.evaluate(() => {
  const s = document.getElementById('reference-control');
  return { role: s.getAttribute('role'), min: s.getAttribute('aria-valuemin'), max: s.getAttribute('aria-valuemax'),
    now: s.getAttribute('aria-valuenow'), text: s.getAttribute('aria-valuetext'),
    shown: document.getElementById('reference').textContent, stored: localStorage.getItem('orvanta.referenceHz') };
});

async function expectReference (page, wanted, what, { stored = true } = {}) {
  await page.waitForFunction((w) => document.getElementById('reference').textContent === `${w} Hz`,
    { timeout: 2000 }, wanted).catch(() => {});
  const s = await sliderState(page);
  if (s.now !== String(wanted) || s.text !== `${wanted} hertz` || s.shown !== `${wanted} Hz` || (stored && s.stored !== String(wanted)))
    throw new Error(`${what}: ${JSON.stringify(s)}, not ${wanted}`);
}

/** The lowest contrast, over the pixels around an element where a ring
    would be, between the page without the focus and with it.
*/
async function ringContrast (page, selector, before, after) {
  const box = await page.$eval(selector, (e) => {
    const r = e.getBoundingClientRect();
    const s = getComputedStyle(e);
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom,
      reach: parseFloat(s.outlineOffset) + parseFloat(s.outlineWidth) / 2, ratio: devicePixelRatio };
  });
  const reach = Math.max(box.reach, 1);
  const at = (image, x, y) => {
    const i = (Math.round(y * box.ratio) * image.width + Math.round(x * box.ratio)) * 4;
    return [...image.data.subarray(i, i + 3)];
  };
  let lowest = Infinity;
  for (let t = 0.1; t < 0.9; t += 0.1) {
    const x = box.left + (box.right - box.left) * t;
    const y = box.top + (box.bottom - box.top) * t;
    for (const [px, py] of [[x, box.top - reach], [x, box.bottom + reach], [box.left - reach, y], [box.right + reach, y]])
      lowest = Math.min(lowest, contrast(at(before, px, py), at(after, px, py)));
  }
  return lowest;
}

async function main () {
  const { served, browser } = await site.servedWithA440(siteDir, workDir);

  await site.run([
    ['the reference is a slider that Tab reaches, with its keys', async () => {
      const page = await site.openedIn(browser, served, desktop);
      await site.tunerDrawn(page);
      await tabTo(page, '#reference-control');
      const s = await sliderState(page);
      if (s.role !== 'slider' || s.min !== '410' || s.max !== '480')
        throw new Error('not a slider of 410 to 480: ' + JSON.stringify(s));
      await expectReference(page, 440, 'at first', { stored: false });
      const keys = [['ArrowUp', 441], ['ArrowRight', 442], ['ArrowDown', 441], ['ArrowLeft', 440], ['PageUp', 450],
        ['PageDown', 440], ['End', 480], ['ArrowUp', 480], ['PageUp', 480], ['Home', 410], ['ArrowDown', 410],
        ['Delete', 440], ['PageDown', 430], ['Backspace', 440]];
      for (const [key, wanted] of keys) {
        await page.keyboard.press(key);
        await expectReference(page, wanted, key);
      }
      await page.close();
    }],

    ['the wheel over the reference steps a hertz a notch, and the page does not scroll', async () => {
      const page = await site.openedIn(browser, served, { ...desktop, height: 500 });
      await site.tunerDrawn(page);
      // Room to scroll, so that a scroll would show.
      await page.evaluate(() => { document.body.style.paddingBottom = '2000px'; });
      const place = await site.placeOf(page, 'referenceControl');
      await page.mouse.move(place.x, place.y);
      for (let i = 0; i < 3; ++i)
        await page.mouse.wheel({ deltaY: -100 });
      await expectReference(page, 443, 'three notches up');
      await page.mouse.wheel({ deltaY: 100 });
      await expectReference(page, 442, 'one down');
      const scrolled = await page.evaluate(() => scrollY);
      if (scrolled !== 0)
        throw new Error(`the page scrolled by ${scrolled}`);
      await page.close();
    }],

    ['every control shows a focus ring of 3:1 against what it covers', async () => {
      for (const viewport of [phone, desktop]) {
        const page = await site.openedIn(browser, served, viewport);
        await site.tunerDrawn(page);
        for (const selector of ['#unit', '#reference-control', '#start']) {
          await page.evaluate(() => document.activeElement && document.activeElement.blur());
          const before = png.decode(await page.screenshot());
          await tabTo(page, selector);
          const after = png.decode(await page.screenshot());
          const lowest = await ringContrast(page, selector, before, after);
          if (! (lowest >= 3))
            throw new Error(`${selector} at ${viewport.width}x${viewport.height}: the focus ring's contrast is ${lowest.toFixed(2)}`);
        }
        if (viewport === phone)
          await page.screenshot({ path: path.join(workDir, 'phone-focus-on-start.png') });
        await page.close();
      }
    }],

    ['Return on Start moves the focus to Stop, and on Stop back to Start', async () => {
      const page = await site.openedIn(browser, served, desktop);
      await site.tunerDrawn(page);
      await tabTo(page, '#start');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => document.activeElement === document.getElementById('stop'), { timeout: 10000 })
        .catch(async () => {
          throw new Error('after Start the focus is on ' + await page.evaluate(() => document.activeElement.outerHTML.slice(0, 60)));
        });
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => document.activeElement === document.getElementById('start')
        && ! document.getElementById('start').disabled, { timeout: 5000 })
        .catch(async () => {
          throw new Error('after Stop the focus is on ' + await page.evaluate(() => document.activeElement.outerHTML.slice(0, 60)));
        });
      site.checkNoErrors(page);
      await page.close();
    }],

    site.closing(browser, served)
  ]);
}

main();
