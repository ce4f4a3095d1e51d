// tools/start.sh --web as the README has a person run it: it serves the
// built site on 127.0.0.1 at the address it prints, where Chromium finds the
// idle tuner and its "Start" button, every file from that one origin; ended
// by its process group, it leaves the port free. It builds in the build
// folder of this test, which the test command has built already: the
// programs, libraries, objects and the site keep their timestamps, and any
// other file CMake or ninja rewrites keeps its contents.
//
//   node start.js START_SH BUILD_DIR WORK_DIR
'use strict';

const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const site = require('./site');

const [startScript, buildDir, workDir] = process.argv.slice(2);

// What the tests write while they run, beside the build; and ninja's logs,
// which every run appends to.
const written = /^(test-output|Testing|tests\/web\/npm)\/|(^|\/)\.ninja_(log|deps)$/;
// What the build makes and the tests run: the products (JUCE's notes of
// its configure beside them in JuceLibraryCode are not).
const product = (name, stat) => /\.(o|a|so|wasm)$/.test(name) || (stat.mode & 0o111) !== 0
  || /(^|\/)(web\/site|packages|[^/]*_artefacts(?!\/JuceLibraryCode))\//.test(name);

/** Every file of the build folder but those the tests write: its time, and
    a digest of its contents. */
function snapshot (dir, prefix = '', files = new Map()) {
  for (const entry of fs.readdirSync(path.join(dir, prefix), { withFileTypes: true })) {
    const name = prefix + entry.name;
    if (written.test(entry.isDirectory() ? name + '/' : name))
      continue;
    if (entry.isDirectory()) {
      snapshot(dir, name + '/', files);
    } else if (entry.isFile()) {
      const file = path.join(dir, name);
      const stat = fs.statSync(file);
      const digest = crypto.createHash('sha1').update(fs.readFileSync(file)).digest('hex');
      files.set(name, { time: stat.mtimeMs, digest, product: product(name, stat) });
    }
  }
  return files;
}

async function main () {
  fs.mkdirSync(workDir, { recursive: true });
  // tools/build.sh configures a Release build: in a folder of another type
  // start.sh would build everything again.
  const cache = fs.readFileSync(path.join(buildDir, 'CMakeCache.txt'), 'utf8');
  const buildType = (cache.match(/^CMAKE_BUILD_TYPE:[A-Z]+=(.*)$/m) || [])[1];
  if (buildType !== 'Release') {
    console.log(`FAIL ${buildDir} is a ${buildType || 'typeless'} build, and start.sh builds Release: `
      + 'run this case in a folder tools/build.sh made');
    process.exit(1);
  }
  const before = snapshot(buildDir);
  const port = await site.freePort();
  let server = null;

  await site.run([
    ['it prints the address it serves on, on 127.0.0.1', async () => {
      server = await site.startServer(startScript, ['--web'], {
        env: { ...process.env, ORVANTA_BUILD_DIR: buildDir, ORVANTA_WEB_PORT: String(port) },
        timeoutMs: 280000
      });
      fs.writeFileSync(path.join(workDir, 'start.log'), server.output());
      if (server.port !== port)
        throw new Error(`it serves on ${server.origin}, not on ORVANTA_WEB_PORT ${port}`);
    }],

    ['the page shows the idle tuner and its Start button, all from that origin', async () => {
      const browser = await site.launch();
      try {
        const page = await site.watchedPage(browser);
        await page.goto(server.origin + '/', { waitUntil: 'load' });
        await site.tunerDrawn(page);
        const shown = await page.evaluate(() => {
          const s = display.deviceScale;
          const probes = Object.entries(display.geometry.probes).map(([name, { point: [x, y], colour }]) => ({
            name,
            colour,
            pixel: [...display.context.getImageData(Math.floor((x + 0.5) * s), Math.floor((y + 0.5) * s), 1, 1)
              .data.slice(0, 3)]
          }));
          const start = document.getElementById('start');
          return {
            probes,
            note: document.getElementById('note').textContent,
            readout: document.getElementById('readout').textContent,
            start: { text: start.textContent, disabled: start.disabled, shown: start.checkVisibility() },
            stopDisabled: document.getElementById('stop').disabled,
            message: document.getElementById('message').hidden ? '' : document.getElementById('message').textContent
          };
        });
        // The idle display: each of the panel's, screen's and gauge's probes
        // in its own colour, the well with no ball in it, no reading.
        for (const { name, colour, pixel } of shown.probes) {
          const wanted = [2, 4, 6].map((at) => parseInt(colour.slice(at, at + 2), 16));
          if (pixel.some((v, c) => Math.abs(v - wanted[c]) > 2))
            throw new Error(`the ${name} probe is ${pixel}, not ${wanted}`);
        }
        if (shown.note !== '' || shown.readout !== '' || shown.message !== '')
          throw new Error('not idle: ' + JSON.stringify(shown));
        if (shown.start.text !== 'Start' || shown.start.disabled || ! shown.start.shown || ! shown.stopDisabled)
          throw new Error('the buttons: ' + JSON.stringify(shown));
        if (page.requests.length < 5)
          throw new Error('the page loaded only ' + JSON.stringify(page.requests));
        site.checkSameOrigin(page, server.origin);
        site.checkNoErrors(page);
      } finally {
        await site.close(browser);
      }
    }],

    ['ended by its process group, it frees the port', () => site.stopServer(server)],

    ['nothing in the build folder was built again', async () => {
      const after = snapshot(buildDir);
      const changed = [];
      const rewritten = [];
      for (const [name, was] of before) {
        const now = after.get(name);
        if (! now)
          changed.push(name + ' (removed)');
        else if (now.digest !== was.digest || (was.product && now.time !== was.time))
          changed.push(name);
        else if (now.time !== was.time)
          rewritten.push(name);
      }
      changed.push(...[...after.keys()].filter((name) => ! before.has(name)).map((name) => name + ' (added)'));
      if (changed.length > 0)
        throw new Error('start.sh changed ' + changed.join(', '));
      console.log(`${before.size} files unchanged; CMake and ninja rewrote ${rewritten.length} of their own with `
        + 'the same contents');
    }]
  ]);
}

main();
