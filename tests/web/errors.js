// Errors: each way of not listening gives its own message on the page, and
// none throws an uncaught exception.
//
//   node errors.js SITE_DIR ORVANTA_ANALYZE WORK_DIR
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const audioWorld = require('./audio-world');
const site = require('./site');
const wav = require('./wav');

const [siteDir, , workDir] = process.argv.slice(2);

// The page's messages, read from its own script so that no text is typed twice.
const pageScript = fs.readFileSync(path.join(siteDir, 'tuner.js'), 'utf8');
const messages = new Function(pageScript.match(/const messages = (\{[\s\S]*?\n\});/)[1].replace(/^/, 'return '))();

async function messageShown (page) {
  await page.waitForFunction(() => ! document.getElementById('message').hidden, { timeout: 20000 });
  return page.$eval('#message', (m) => m.textContent);
}

/** Opens the page in a browser with `args`, does `act`, and checks the message. */
async function expectMessage (expected, { args = [], env, url, before, act, after }) {
  const browser = await site.launch(args, { env });
  try {
    const page = await site.watchedPage(browser);
    if (before)
      await before(page);
    await page.goto(url, { waitUntil: 'load' });
    if (act)
      await act(page);
    const shown = await messageShown(page);
    if (shown !== expected)
      throw new Error(`message "${shown}", not "${expected}"`);
    if (after)
      await after(page);
    site.checkNoErrors(page);
  } finally {
    await site.close(browser);
  }
}

const start = (page) => page.click('#start');

/** The labels of the inputs Chromium lists, asked for first, so that the
    list names them. */
const inputsListed = (page) => page.evaluate(async () => {
  // A source that cannot start (as the sound server's, with no session
  // manager to run it) leaves the request pending; the list needs not wait.
  const asked = navigator.mediaDevices.getUserMedia({ audio: true })
    .then((s) => s.getTracks().forEach((t) => t.stop()), () => null);
  await Promise.race([asked, new Promise((resolve) => setTimeout(resolve, 2000))]);
  return (await navigator.mediaDevices.enumerateDevices()).filter((d) => d.kind === 'audioinput').map((d) => d.label);
});

/** Fails when Chromium lists any input. */
async function noInputListed (page) {
  const inputs = await inputsListed(page);
  if (inputs.length > 0)
    throw new Error('Chromium lists inputs: ' + JSON.stringify(inputs));
}

async function main () {
  fs.mkdirSync(workDir, { recursive: true });
  const file = path.join(workDir, 'mic.wav');
  wav.write(file, 48000, wav.tone(440, 48000, 1.0), 16);
  const fakeMicrophone = ['--use-fake-device-for-media-stream', '--use-file-for-fake-audio-capture=' + file];

  const served = await site.serve(path.resolve(siteDir));
  const url = served.origin + '/';

  await site.run([
    ['permission refused', () => expectMessage(messages.refused,
      { args: ['--deny-permission-prompts', ...fakeMicrophone], url, act: start })],

    // No fake device, and no sound server or ALSA device in reach, whatever
    // the machine has: Chromium finds no input at all.
    ['no input device', () => expectMessage(messages.noDevice,
      { args: ['--use-fake-ui-for-media-stream'], env: audioWorld.noAudio(path.join(workDir, 'no-audio')), url,
        act: start, after: noInputListed })],

    // Beside a running sound server with a microphone, which Chromium finds
    // in that server's session, the same isolation still leaves it none.
    ['no input device beside a sound server that has one', async () => {
      const folder = path.join(workDir, 'sound-server');
      const server = await audioWorld.SoundServer.start(folder);
      try {
        const browser = await site.launch(['--use-fake-ui-for-media-stream'], { env: server.env() });
        try {
          const page = await site.watchedPage(browser);
          await page.goto(url, { waitUntil: 'load' });
          const inputs = await inputsListed(page);
          if (! inputs.includes(audioWorld.microphoneName))
            throw new Error(`in the sound server's session Chromium lists ${JSON.stringify(inputs)}, `
              + `not "${audioWorld.microphoneName}"`);
        } finally {
          await site.close(browser);
        }
        await expectMessage(messages.noDevice, {
          args: ['--use-fake-ui-for-media-stream'],
          env: audioWorld.noAudio(path.join(folder, 'isolated'), server.env()),
          url,
          act: start,
          after: noInputListed
        });
      } finally {
        await server.stop();
      }
    }],

    ['the device unplugged while listening', () => expectMessage(messages.unplugged, {
      args: ['--use-fake-ui-for-media-stream', ...fakeMicrophone],
      url,
      act: async (page) => {
        await start(page);
        await page.waitForFunction(() => document.getElementById('note').textContent !== '', { timeout: 20000 });
        // A track that ends by itself, as when its device goes away.
        await page.evaluate(() => listening.stream.getAudioTracks()[0].dispatchEvent(new Event('ended')));
      }
    })],

    ['no AudioWorklet', () => expectMessage(messages.unsupported, {
      url,
      before: (page) => page.evaluateOnNewDocument(() => { delete window.AudioWorkletNode; })
    })],

    ['a damaged stored reference starts at 440', async () => {
      for (const damaged of ['442.5', 'abc', '', '1e400', '500']) {
        await expectMessage(messages.damagedReference, {
          url,
          before: (p) => p.evaluateOnNewDocument((value) => {
            if (sessionStorage.getItem('seeded') === null) {
              localStorage.setItem('orvanta.referenceHz', value);
              sessionStorage.setItem('seeded', '1');
            }
          }, damaged),
          act: (p) => p.waitForFunction(() => document.getElementById('reference').textContent === '440 Hz')
        });
      }
    }],

    ['a module that does not load', () => expectMessage(messages.notLoaded, {
      url,
      before: async (page) => {
        await page.setRequestInterception(true);
        page.on('request', (request) => request.url().endsWith('/orvanta.wasm')
          ? request.respond({ status: 404, body: 'gone' })
          : request.continue());
      }
    })],

    // 127.0.0.0/8 counts as secure; another host name mapped to it does not.
    ['a page without a secure context', () => expectMessage(messages.insecure, {
      args: ['--host-resolver-rules=MAP orvanta.test 127.0.0.1', '--use-fake-ui-for-media-stream', ...fakeMicrophone],
      url: `http://orvanta.test:${served.port}/`
    })],

    ['closing', async () => served.server.close()]
  ]);
}

main();
