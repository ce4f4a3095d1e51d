// The web tuner's zip as a person who puts it on a web server meets it: it
// unpacks into one folder holding the site's static files and nothing else,
// the files this build made, and that folder, served by a plain static
// server (Python's http.server), loads and tunes in Chromium.
//
//   node package.js ZIP SITE_DIR WORK_DIR CMAKE PYTHON3
// SITE_DIR is the build's site, which the zip must hold unchanged and be
// newer than; CMAKE unpacks the zip.
'use strict';

const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const site = require('./site');
const wav = require('./wav');

const [zipFile, siteDir, workDir, cmake, python] = process.argv.slice(2);

// Every file the folder holds, and what it is; no other may be there.
const expectedFiles = [
  ['index.html', 'the page'],
  ['tuner.js', "the page's script"],
  ['tuner-display.js', 'the canvas that draws the display'],
  ['tuner-cues.js', "the announcer's sentences and the vibration"],
  ['tuner-worklet.js', 'the AudioWorklet'],
  ['tuner.css', 'the style sheet'],
  ['palette.css', "the display's colours and size for the style sheet"],
  ['orvanta.wasm', 'the analysis and display model'],
  ['service-worker.js', 'the offline cache'],
  ['manifest.webmanifest', 'the web manifest'],
  ['icon.png', "the app's icon"],
  ['icon-192.png', 'the icon at 192 px'],
  ['icon-512.png', 'the icon at 512 px'],
  ['display-geometry.json', "the display's geometry"],
  ['DejaVuSans.woff2', 'the typeface'],
  ['DejaVuSans-Bold.woff2', 'its bold face'],
  ['LICENSE-DejaVu.txt', "the typeface's licence"]
];

const folderName = path.basename(zipFile, '.zip');
const unpacked = path.join(workDir, 'unpacked');
const folder = path.join(unpacked, folderName);

/** Every entry under `dir`, as paths relative to it, folders with a '/'. */
function walk (dir, prefix = '') {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const relative = prefix + entry.name;
    if (entry.isDirectory())
      return [relative + '/', ...walk(path.join(dir, entry.name), relative + '/')];
    return [relative];
  });
}

const sameSet = (a, b) => JSON.stringify([...a].sort()) === JSON.stringify([...b].sort());

async function main () {
  fs.rmSync(unpacked, { recursive: true, force: true });
  fs.mkdirSync(unpacked, { recursive: true });
  const mic = path.join(workDir, 'mic-440.wav');
  wav.write(mic, 48000, wav.tone(440, 48000, 2.0), 16);

  await site.run([
    ['the zip is newer than the build it packs', async () => {
      if (! fs.existsSync(zipFile))
        throw new Error(`${zipFile} is missing (tools/package.sh web makes it)`);
      const built = fs.statSync(path.join(siteDir, 'orvanta.wasm')).mtimeMs;
      if (fs.statSync(zipFile).mtimeMs < built)
        throw new Error(`${zipFile} is older than the build's orvanta.wasm: run tools/package.sh web again`);
    }],

    ['it unpacks into one folder of the site\'s files and nothing else', async () => {
      execFileSync(cmake, ['-E', 'tar', 'xf', path.resolve(zipFile)], { cwd: unpacked });
      const top = fs.readdirSync(unpacked);
      if (top.length !== 1 || top[0] !== folderName || ! fs.statSync(folder).isDirectory())
        throw new Error(`the zip unpacks into ${JSON.stringify(top)}, not the one folder ${folderName}`);
      const held = walk(folder);
      const wanted = expectedFiles.map(([name]) => name);
      const extra = held.filter((name) => ! wanted.includes(name));
      const missing = wanted.filter((name) => ! held.includes(name));
      if (extra.length > 0 || missing.length > 0)
        throw new Error(`extra: ${JSON.stringify(extra)}, missing: ${JSON.stringify(missing)}`);
      for (const name of held) {
        const stat = fs.lstatSync(path.join(folder, name));
        // A web server's own user reads them.
        if (! stat.isFile() || (stat.mode & 0o444) !== 0o444)
          throw new Error(`${name} is not a plain file everyone may read (mode ${stat.mode.toString(8)})`);
        if (! fs.readFileSync(path.join(folder, name)).equals(fs.readFileSync(path.join(siteDir, name))))
          throw new Error(`${name} differs from the build's`);
      }
    }],

    ['every file the page names is there, and the cache keeps every other', async () => {
      const read = (name) => fs.readFileSync(path.join(folder, name), 'utf8');
      const named = [...read('index.html').matchAll(/(?:src|href)="([^"]+)"/g)].map((m) => m[1]);
      const icons = JSON.parse(read('manifest.webmanifest')).icons.map((icon) => icon.src);
      const cached = JSON.parse(read('service-worker.js').match(/const files = (\[.*\]);/)[1].replace(/'/g, '"'));
      const held = walk(folder);
      const absent = [...named, ...icons, ...cached].filter((name) => name !== './' && ! held.includes(name));
      if (absent.length > 0)
        throw new Error('named but not in the folder: ' + absent.join(', '));
      // What the worker caches is what the page needs offline: with the
      // worker itself, that is the whole folder.
      if (! sameSet([...cached.filter((name) => name !== './'), 'service-worker.js'], held))
        throw new Error(`the worker caches ${JSON.stringify(cached)}, the folder holds ${JSON.stringify(held)}`);
    }],

    ['served by a plain static server it loads and tunes', async () => {
      const server = await site.startServer(python,
        ['-u', '-m', 'http.server', '--bind', '127.0.0.1', '--directory', folder, '0']);
      try {
        const browser = await site.launch(site.fakeMicrophone(mic));
        try {
          const page = await site.watchedPage(browser);
          const failed = [];
          page.on('response', (response) => {
            if (response.status() >= 400)
              failed.push(`${response.status()} ${response.url()}`);
          });
          await page.goto(server.origin + '/', { waitUntil: 'load' });
          await site.tunerDrawn(page);
          await site.listensAndShows(page, 'A');
          const message = await page.$eval('#message', (m) => m.hidden ? '' : m.textContent);
          if (failed.length > 0 || message !== '')
            throw new Error(`failed requests ${JSON.stringify(failed)}, message "${message}"`);
          site.checkSameOrigin(page, server.origin);
          site.checkNoErrors(page);
        } finally {
          await site.close(browser);
        }
      } finally {
        await site.stopServer(server);
      }
    }],

    ['its size', async () => {
      const unpackedBytes = walk(folder).reduce((sum, name) => sum + fs.statSync(path.join(folder, name)).size, 0);
      const zipBytes = fs.statSync(zipFile).size;
      console.log(`${folderName}: ${unpackedBytes} bytes (${(unpackedBytes / 1024).toFixed(1)} KB) unpacked, `
        + `${zipBytes} bytes (${(zipBytes / 1024).toFixed(1)} KB) as the zip`);
      // Any web server, and a phone on a slow line, will do.
      if (unpackedBytes >= 200 * 1024)
        throw new Error(`the site is ${unpackedBytes} bytes, not under 200 KB`);
    }]
  ]);
}

main();
