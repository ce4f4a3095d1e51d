// Controls: the reference control by mouse and by touch, with the editor's
// drag rule in editor pixels at whatever size the page draws the editor,
// double-click and double-tap for 440, the unit button's looks, its toggle
// and its keyboard focus, and a reload that keeps the reference.
//
//   node controls.js SITE_DIR ORVANTA_ANALYZE WORK_DIR
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const site = require('./site');
const png = require('./png');

const [siteDir, , workDir] = process.argv.slice(2);

/** A page in a context of its own, so that nothing is stored from another case. */
async function opened (browser, served, viewport) {
  const page = await site.watchedPage(await browser.createBrowserContext());
  await page.setViewport(viewport);
  await page.goto(served.origin + '/', { waitUntil: 'load' });
  await site.tunerDrawn(page);
  return page;
}

/** Waits for the page to show and store a reference: a pointer's events
    reach the page a little after the driver has sent them.
*/
async function expectReference (page, wanted, what) {
  await page.waitForFunction((w) => document.getElementById('reference').textContent === `${w} Hz`
    && localStorage.getItem('orvanta.referenceHz') === String(w), { timeout: 3000 }, wanted).catch(() => {});
  const shown = await site.referenceShown(page);
  const stored = await page.evaluate(() => localStorage.getItem('orvanta.referenceHz'));
  if (shown !== `${wanted} Hz` || stored !== String(wanted))
    throw new Error(`${what}: shows "${shown}", stores ${stored}, not ${wanted}`);
}

/** The canvas's pixel inside the unit button's face, and the colour the
    module's scene for the button gives its face in a look.
*/
async function buttonLook (page, highlighted, down, focused = false) {
  return page.evaluate((h, d, f) => {
    const [x, y, width, height] = display.geometry.unitButton;
    const s = display.deviceScale;
    // Left of the text, inside the face's rounded outline.
    const p = display.context.getImageData(Math.floor((x + 4.5) * s), Math.floor((y + height / 2) * s), 1, 1).data;
    const face = display.reader.read(rules.orvanta_unit_button_scene(width, height, 0, h ? 1 : 0, d ? 1 : 0, f ? 1 : 0))[0].colour;
    return { pixel: [...p.slice(0, 3)], face: [(face >>> 16) & 255, (face >>> 8) & 255, face & 255] };
  }, highlighted, down, focused);
}

/** A page showing an in-tune reading, with the mouse beside the unit
    button; and where the button is on the page.
*/
async function besideTheUnitButton (browser, served, viewport) {
  const page = await opened(browser, served, viewport);
  await page.evaluate(() => {
    display.setFrame({ frequencyHz: 440, cents: 0, noteNumber: 69, hasPitch: true, holdLevel: 1, showHz: false });
    draw();
  });
  const place = await site.placeOf(page, 'unitButton');
  await page.mouse.move(place.x - 300, place.y);
  return { page, place };
}

function sameColour (look) {
  return look.pixel.every((v, c) => Math.abs(v - look.face[c]) <= 1);
}

async function main () {
  const served = await site.serve(path.resolve(siteDir));
  const browser = await site.launch();
  // A desktop window, where the editor is drawn larger than its own pixels,
  // and a phone held upright, where it is drawn smaller.
  const desktop = { width: 1280, height: 900, deviceScaleFactor: 1 };
  const phone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

  await site.run([
    ['the editor is scaled to fit a desktop window and a phone', async () => {
      for (const viewport of [desktop, phone]) {
        const page = await opened(browser, served, viewport);
        const fit = await page.evaluate(() => {
          const r = document.getElementById('tuner').getBoundingClientRect();
          const c = document.getElementById('tuner');
          return { width: r.width, height: r.height, right: r.right, bottom: r.bottom, backing: c.width,
            innerWidth, innerHeight, ratio: devicePixelRatio, scrolls: document.documentElement.scrollHeight > innerHeight };
        });
        // The backing store has a pixel for every device pixel: sharp.
        if (Math.abs(fit.backing - fit.width * fit.ratio) > 0.5)
          throw new Error('blurred: ' + JSON.stringify(fit));
        if (fit.right > fit.innerWidth + 0.5 || fit.scrolls || fit.width < Math.min(fit.innerWidth, 440) * 0.9)
          throw new Error('not fitted: ' + JSON.stringify(fit));
        await page.close();
      }
    }],

    ['dragging with the mouse follows the editor\'s rule', async () => {
      const page = await opened(browser, served, desktop);
      const place = await site.dragReference(page, 40, { hold: true });
      if (place.scale < 1.5)
        throw new Error(`the editor is drawn at ${place.scale}, which tests nothing of the scaling`);
      await expectReference(page, 450, '40 editor pixels up');
      // From the press, never from the last event: past the limit and back.
      await page.mouse.move(place.x, place.y + 400 * place.scale, { steps: 4 });
      await expectReference(page, 410, '400 down');
      await page.mouse.move(place.x, place.y - 6 * place.scale);
      await expectReference(page, 442, '6 up (441.5 goes to the even neighbour)');
      await page.mouse.move(place.x, place.y);
      await expectReference(page, 440, 'back at the press');
      await page.mouse.up();
      site.checkNoErrors(page);
      await page.close();
    }],

    ['the corner marks show while dragging', async () => {
      const page = await opened(browser, served, desktop);
      const corner = () => page.evaluate(() => {
        // The control's top-right corner: its value box sits against its right edge.
        const [x, y, width, height] = display.geometry.referenceControl;
        const box = display.reader.read(rules.orvanta_reference_scene(width, height, 440, 1));
        const marks = box.find((op) => op.kind === operationKinds.strokePath);
        const s = display.deviceScale;
        const p = display.context.getImageData(Math.floor((x + box[0].x + box[0].width - 1) * s),
          Math.floor((y + box[0].y) * s), 1, 1).data;
        return { pixel: [...p.slice(0, 3)], mark: [(marks.colour >>> 16) & 255, (marks.colour >>> 8) & 255, marks.colour & 255] };
      });
      const near = (look) => look.pixel.every((v, c) => Math.abs(v - look.mark[c]) <= 24);
      await site.dragReference(page, 0, { hold: true });
      const pressed = await corner();
      await page.mouse.up();
      const released = await corner();
      if (! near(pressed) || near(released))
        throw new Error(`pressed ${pressed.pixel}, released ${released.pixel}, the marks ${pressed.mark}`);
      await page.close();
    }],

    ['a double-click gives 440', async () => {
      const page = await opened(browser, served, desktop);
      await site.dragReference(page, 20);
      await expectReference(page, 445, '20 up');
      const place = await site.placeOf(page, 'referenceControl');
      await page.mouse.click(place.x, place.y, { clickCount: 1 });
      await page.mouse.click(place.x, place.y, { clickCount: 2 });
      await expectReference(page, 440, 'after a double-click');
      await page.close();
    }],

    ['by touch: a drag on a phone, then a double-tap', async () => {
      const page = await opened(browser, served, phone);
      const place = await site.placeOf(page, 'referenceControl');
      if (place.scale >= 1)
        throw new Error(`the editor is drawn at ${place.scale} on a phone`);
      const before = await page.evaluate(() => scrollY);
      await page.touchscreen.touchStart(place.x, place.y);
      for (let step = 1; step <= 8; ++step)
        await page.touchscreen.touchMove(place.x, place.y - step * 4 * place.scale);
      await expectReference(page, 448, '32 editor pixels up by touch');
      await page.touchscreen.touchEnd();
      if (await page.evaluate(() => scrollY) !== before)
        throw new Error('the drag scrolled the page');
      await page.touchscreen.tap(place.x, place.y);
      await page.touchscreen.tap(place.x, place.y);
      await expectReference(page, 440, 'after a double-tap');
      await page.close();
    }],

    ['the unit button: its looks from the module, and its toggle', async () => {
      const { page, place } = await besideTheUnitButton(browser, served, desktop);
      const plain = await buttonLook(page, false, false);
      await page.mouse.move(place.x, place.y);
      const over = await buttonLook(page, true, false);
      await page.mouse.down();
      // Pressed, the button takes the keyboard focus, as the editor's does.
      const pressed = await buttonLook(page, false, true, true);
      if (! sameColour(plain) || ! sameColour(over) || ! sameColour(pressed) || over.pixel.join() === plain.pixel.join())
        throw new Error(JSON.stringify({ plain, over, pressed }));
      await page.mouse.up();
      const readout = () => page.$eval('#readout', (r) => r.textContent);
      if (await readout() !== '440.0 Hz')
        throw new Error('after a click the readout is ' + await readout());
      await page.mouse.click(place.x, place.y);
      if (await readout() !== '+0.0 ct')
        throw new Error('after two clicks the readout is ' + await readout());
      await page.close();
    }],

    ['the unit button by the keyboard: Tab reaches it, its focus look, Return and Space toggle it', async () => {
      const { page, place } = await besideTheUnitButton(browser, served, desktop);
      const focusedId = () => page.evaluate(() => document.activeElement.id);
      for (let tab = 0; tab < 8 && await focusedId() !== 'unit'; ++tab)
        await page.keyboard.press('Tab');
      if (await focusedId() !== 'unit')
        throw new Error('Tab does not reach the unit button; the focus is on "' + await focusedId() + '"');
      const focused = await buttonLook(page, false, false, true);
      const unfocused = await buttonLook(page, false, false, false);
      if (! sameColour(focused) || focused.face.join() === unfocused.face.join())
        throw new Error('with the focus: ' + JSON.stringify({ focused, unfocused }));

      const readout = () => page.$eval('#readout', (r) => r.textContent);
      const buttonText = () => page.$eval('#unit', (b) => b.textContent);
      for (const [key, wanted, text] of [['Enter', '440.0 Hz', 'Hz'], ['Space', '+0.0 ct', 'Ct']]) {
        await page.keyboard.press(key);
        if (await readout() !== wanted || await buttonText() !== text)
          throw new Error(`after ${key} the readout is "${await readout()}", the button "${await buttonText()}"`);
      }

      // A click outside the editor takes the focus away, and its look goes.
      await page.mouse.click(place.x - 300, place.y);
      if (await focusedId() === 'unit' || ! sameColour(await buttonLook(page, false, false, false)))
        throw new Error('after a click outside the editor: ' + JSON.stringify(await buttonLook(page, false, false, false)));
      await page.close();
    }],

    ['a reload keeps the reference', async () => {
      const page = await opened(browser, served, desktop);
      await site.dragReference(page, -28);
      await expectReference(page, 433, '28 down');
      await page.reload({ waitUntil: 'load' });
      await site.tunerDrawn(page);
      await expectReference(page, 433, 'after a reload');
      site.checkSameOrigin(page, served.origin);
      site.checkNoErrors(page);
      await page.close();
    }],

    // For a person to look at: WORK_DIR/{phone,desktop}-{in-tune,plus-25-ct}.png.
    ['screenshots at a phone\'s size and a desktop\'s', async () => {
      fs.mkdirSync(workDir, { recursive: true });
      for (const [name, viewport] of [['phone', phone], ['desktop', desktop]]) {
        const page = await opened(browser, served, viewport);
        for (const [state, cents] of [['in-tune', 0], ['plus-25-ct', 25]]) {
          await page.evaluate((c) => {
            display.setFrame({ frequencyHz: 440 * Math.pow(2, c / 1200), cents: c, noteNumber: 69, hasPitch: true,
              holdLevel: 1, showHz: false });
            draw();
          }, cents);
          const file = path.join(workDir, `${name}-${state}.png`);
          await page.screenshot({ path: file });
          const shot = png.decode(fs.readFileSync(file));
          if (shot.width !== viewport.width * viewport.deviceScaleFactor)
            throw new Error(`${file} is ${shot.width} pixels wide`);
        }
        await page.close();
      }
    }],

    ['closing', async () => {
      await site.close(browser);
      served.server.close();
    }]
  ]);
}

main();
