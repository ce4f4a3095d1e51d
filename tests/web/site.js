// What every web case shares: a server for the built site on 127.0.0.1,
// Debian's Chromium driven through the DevTools protocol, a record of every
// request the page makes, and the page's uncaught exceptions.
'use strict';

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
  '.wav': 'audio/wav'
  // The module is served without a type of its own, as a plain server
  // may do; the page compiles it from its bytes.
};

/** Serves the site folder, and `extra` (a folder) under /fixtures/. */
async function serve (siteDir, extra) {
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://localhost');
    let file = null;
    if (url.pathname.startsWith('/fixtures/') && extra)
      file = path.join(extra, path.basename(url.pathname));
    else
      file = path.join(siteDir, url.pathname === '/' ? 'index.html' : path.normalize(url.pathname));
    if (! file.startsWith(siteDir) && ! (extra && file.startsWith(extra))) {
      response.writeHead(403).end();
      return;
    }
    fs.readFile(file, (error, data) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
      response.end(data);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { server, port: server.address().port, origin: 'http://127.0.0.1:' + server.address().port };
}

/** A port on 127.0.0.1 that nothing listens on now. */
async function freePort () {
  const probe = net.createServer();
  await new Promise((resolve, reject) => probe.once('error', reject).listen(0, '127.0.0.1', resolve));
  const { port } = probe.address();
  await new Promise((resolve) => probe.close(resolve));
  return port;
}

/** Starts a server program (`command` with `args`) in a process group of its
    own, and waits for it to print the address it serves on,
    http://127.0.0.1:PORT/. Resolves to { child, origin, port, output() }.
*/
async function startServer (command, args, { env = process.env, cwd, timeoutMs = 60000 } = {}) {
  const child = spawn(command, args, { env, cwd, detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
  child.exited = exited;
  const address = new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no address printed in ${timeoutMs / 1000} s:\n${output}`)),
      timeoutMs);
    const look = (chunk) => {
      output += chunk;
      const found = output.match(/http:\/\/127\.0\.0\.1:(\d+)\//);
      if (found) {
        clearTimeout(timer);
        resolve(found);
      }
    };
    child.stdout.on('data', look);
    child.stderr.on('data', look);
    exited.then(({ code, signal }) => {
      clearTimeout(timer);
      reject(new Error(`${command} ended (${signal || code}) before it served:\n${output}`));
    });
  });
  try {
    const [url, port] = await address;
    // A script may print the address just before its server takes the port.
    const deadline = Date.now() + 10000;
    while (! await answers(Number(port))) {
      if (child.exitCode !== null || child.signalCode !== null || Date.now() > deadline)
        throw new Error(`nothing answers at ${url}:\n${output}`);
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    return { child, origin: url.replace(/\/$/, ''), port: Number(port), output: () => output };
  } catch (error) {
    if (child.exitCode === null && child.signalCode === null)
      process.kill(-child.pid, 'SIGKILL');
    throw error;
  }
}

/** Whether something accepts a connection at `where`: a port on
    127.0.0.1, or a Unix socket's path. */
function answers (where) {
  return new Promise((resolve) => {
    const socket = typeof where === 'number' ? net.connect(where, '127.0.0.1') : net.connect(where);
    socket.once('connect', () => { socket.destroy(); resolve(true); });
    socket.once('error', () => resolve(false));
  });
}

/** Ends a startServer server by its process group, and fails unless every
    process of the group has gone and the port is free again.
*/
async function stopServer (server) {
  const group = server.child.pid;
  process.kill(-group, 'SIGTERM');
  const ended = await Promise.race([server.child.exited,
    new Promise((resolve) => setTimeout(() => resolve(null), 10000))]);
  if (ended === null) {
    process.kill(-group, 'SIGKILL');
    throw new Error(`the server (process group ${group}) did not end on SIGTERM`);
  }
  // The group's other processes end as soon as the signal reaches them.
  const deadline = Date.now() + 5000;
  const groupLeft = () => {
    try {
      process.kill(-group, 0);
      return true;
    } catch (error) {
      return false;
    }
  };
  while (groupLeft() && Date.now() < deadline)
    await new Promise((resolve) => setTimeout(resolve, 50));
  if (groupLeft())
    throw new Error(`processes of the server's group ${group} are still running`);
  if (await answers(server.port))
    throw new Error(`port ${server.port} still answers after the server ended`);
  const probe = net.createServer();
  await new Promise((resolve, reject) => probe.once('error', reject).listen(server.port, '127.0.0.1', resolve));
  await new Promise((resolve) => probe.close(resolve));
}

/** Starts Chromium headless with its own profile; `args` are added, and
    `env` is its environment in place of this process's. */
async function launch (args = [], { env } = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'orvanta-web-'));
  const runningAsRoot = typeof process.getuid === 'function' && process.getuid() === 0;
  const browser = await puppeteer.launch({
    executablePath: process.env.ORVANTA_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    ...(env ? { env } : {}),
    args: [
      ...(runningAsRoot ? ['--no-sandbox'] : []),
      '--disable-background-networking',
      '--disable-component-update',
      '--no-first-run',
      '--autoplay-policy=no-user-gesture-required',
      ...args
    ]
  });
  browser.profile = profile;
  return browser;
}

async function close (browser) {
  await browser.close();
  fs.rmSync(browser.profile, { recursive: true, force: true });
}

/** A page that records every request and every uncaught exception, in a
    browser or one of its contexts. */
async function watchedPage (browser) {
  const page = await browser.newPage();
  page.requests = [];
  page.errors = [];
  page.on('request', (request) => page.requests.push(request.url()));
  page.on('pageerror', (error) => page.errors.push(String(error)));
  return page;
}

/** Fails when a request went anywhere but `origin`. */
function checkSameOrigin (page, origin) {
  const foreign = page.requests.filter((url) => ! url.startsWith(origin + '/') && ! url.startsWith('data:'));
  if (foreign.length > 0)
    throw new Error('requests to other origins: ' + foreign.join(', '));
}

function checkNoErrors (page) {
  if (page.errors.length > 0)
    throw new Error('uncaught exceptions: ' + page.errors.join('; '));
}

/** Runs the cases of a script in order, printing each; exits 1 on a failure. */
async function run (cases) {
  let failed = 0;
  for (const [name, body] of cases) {
    try {
      await body();
      console.log('ok   ' + name);
    } catch (error) {
      ++failed;
      console.log('FAIL ' + name + '\n' + (error && error.stack || error));
    }
  }
  process.exit(failed === 0 ? 0 : 1);
}

/** Holds back the page's requests for the site's files named in `names`
    (as "orvanta.wasm") until `release()`, through request interception;
    every other request goes on at once. Call before the page loads.
*/
async function holdBack (page, names) {
  const held = [];
  let released = false;
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    const name = new URL(request.url()).pathname.replace(/^\//, '');
    if (! released && names.includes(name))
      held.push(request);
    else
      request.continue();
  });
  return {
    held: () => held.map((r) => new URL(r.url()).pathname),
    release: () => {
      released = true;
      held.splice(0).forEach((r) => r.continue());
    }
  };
}

/** display-geometry.json's "AARRGGBB" colour as [r, g, b]. */
const rgbOf = (argb) => [2, 4, 6].map((at) => parseInt(argb.slice(at, at + 2), 16));

/** The sizes the cases look at the page in: a phone held upright and
    turned, and a desktop window. */
const viewports = {
  phone: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
  phoneTurned: { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true },
  desktop: { width: 1280, height: 800, deviceScaleFactor: 1 }
};

/** A page in a browser context of its own (nothing stored from another
    case), at `viewport`; `before(page)` runs before it loads.
*/
async function openedIn (browser, served, viewport, before = async () => {}) {
  const page = await watchedPage(await browser.createBrowserContext());
  await page.setViewport(viewport);
  await before(page);
  await page.goto(served.origin + '/', { waitUntil: 'load' });
  return page;
}

/** The site served, and a Chromium whose fake microphone plays 440 Hz in
    a loop (from WORK_DIR/mic-440.wav), with `args` added. */
async function servedWithA440 (siteDir, workDir, args = []) {
  const wav = require('./wav');
  fs.mkdirSync(workDir, { recursive: true });
  const mic = path.join(workDir, 'mic-440.wav');
  wav.write(mic, 48000, wav.tone(440, 48000, 2.0), 16);
  const served = await serve(path.resolve(siteDir));
  const browser = await launch([...fakeMicrophone(mic), ...args]);
  return { served, browser };
}

/** The last case of a script: closes its browser and its server. */
const closing = (browser, served) => ['closing', async () => {
  await close(browser);
  served.server.close();
}];

/** Waits until the page's tuner is drawn. */
async function tunerDrawn (page) {
  await page.waitForFunction(() => typeof display !== 'undefined' && display !== null
    && document.getElementById('reference').textContent !== '', { timeout: 20000 });
}

/** The middle of one of display-geometry.json's rectangles (in editor
    pixels, "unitButton" or "referenceControl") on the screen, and the CSS
    pixels per editor pixel.
*/
async function placeOf (page, name) {
  return page.evaluate((n) => {
    const bounds = document.getElementById('tuner').getBoundingClientRect();
    const scale = bounds.width / display.geometry.editor.width;
    const [x, y, width, height] = display.geometry[n];
    return { x: bounds.left + (x + width / 2) * scale, y: bounds.top + (y + height / 2) * scale, scale };
  }, name);
}

/** Drags the reference control with the mouse by `editorPixels` upwards,
    in steps, and releases it unless `hold`.
*/
async function dragReference (page, editorPixels, { hold = false } = {}) {
  const place = await placeOf(page, 'referenceControl');
  await page.mouse.move(place.x, place.y);
  await page.mouse.down();
  await page.mouse.move(place.x, place.y - editorPixels * place.scale, { steps: 8 });
  if (! hold)
    await page.mouse.up();
  return place;
}

const referenceShown = (page) => page.$eval('#reference', (r) => r.textContent);

/** Chromium's switches for a fake microphone that plays `wavFile` in a
    loop, granted without asking. */
const fakeMicrophone = (wavFile) => ['--use-fake-ui-for-media-stream', '--use-fake-device-for-media-stream',
  '--use-file-for-fake-audio-capture=' + wavFile];

/** Presses "Start" and waits for the note the page shows to be `note`. */
async function listensAndShows (page, note) {
  await page.click('#start');
  await page.waitForFunction((n) => document.getElementById('note').textContent === n, { timeout: 20000 }, note);
}

module.exports = {
  serve, freePort, answers, startServer, stopServer, launch, close, watchedPage, checkSameOrigin, checkNoErrors, run,
  holdBack, rgbOf, viewports, openedIn, servedWithA440, closing, tunerDrawn, placeOf, dragReference, referenceShown, fakeMicrophone, listensAndShows
};
