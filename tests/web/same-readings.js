// Same readings: a 32-bit float WAV played at its own rate in an
// OfflineAudioContext into the page's worklet gives exactly the CSV that
// orvanta-analyze prints for the file, byte for byte.
//
//   node same-readings.js SITE_DIR ORVANTA_ANALYZE WORK_DIR
'use strict';

const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const site = require('./site');
const wav = require('./wav');

const [siteDir, analyzer, workDir] = process.argv.slice(2);

/** Runs in the page: renders the file through the worklet and returns its
    readings as the analyser's CSV, with the render's time.
*/
async function renderInPage (url, referenceHz) {
  const bytes = new DataView(await (await fetch(url)).arrayBuffer());
  let offset = 12;
  let rate = 0;
  let samples = null;
  while (offset + 8 <= bytes.byteLength) {
    const id = String.fromCharCode(...new Uint8Array(bytes.buffer, offset, 4));
    const size = bytes.getUint32(offset + 4, true);
    if (id === 'fmt ')
      rate = bytes.getUint32(offset + 12, true);
    if (id === 'data') {
      samples = new Float32Array(size / 4);
      for (let i = 0; i < samples.length; ++i)
        samples[i] = bytes.getFloat32(offset + 8 + 4 * i, true);
    }
    offset += 8 + size + (size & 1);
  }

  const context = new OfflineAudioContext({ numberOfChannels: 1, length: samples.length, sampleRate: rate });
  const buffer = context.createBuffer(1, samples.length, rate);
  buffer.copyToChannel(samples, 0);

  await context.audioWorklet.addModule('tuner-worklet.js');
  const module = await WebAssembly.compile(await (await fetch('orvanta.wasm')).arrayBuffer());
  const node = new AudioWorkletNode(context, 'orvanta-tuner', { processorOptions: { module, referenceHz } });

  const source = context.createBufferSource();
  source.buffer = buffer;
  source.connect(node).connect(context.destination);
  source.start(0);

  const started = performance.now();
  await context.startRendering();
  const renderMs = performance.now() - started;

  // Every analysis of the render, from one poll; only those whose newest
  // sample lies inside the file count, as the last quantum runs past its end.
  const message = await new Promise((resolve) => {
    node.port.onmessage = (event) => resolve(event.data);
    node.port.postMessage({ type: 'poll' });
  });
  if (message.lost !== 0)
    throw new Error(`the worklet lost ${message.lost} analyses`);
  const readings = readingsFrom(message).filter((r) => r.sample < samples.length);

  // printf's %.4f: the float times 10^4 is exact in a double (24 bits times
  // 625 and 16), so rounding it half to even gives printf's digits.
  const fixed4 = (x) => {
    const scaled = Math.abs(x) * 10000;
    let whole = Math.floor(scaled);
    const rest = scaled - whole;
    if (rest > 0.5 || (rest === 0.5 && whole % 2 === 1))
      ++whole;
    const digits = String(whole).padStart(5, '0');
    const sign = x < 0 || Object.is(x, -0) ? '-' : '';
    return sign + digits.slice(0, -4) + '.' + digits.slice(-4);
  };

  const lines = ['sample,hasPitch,noteNumber,cents,frequencyHz'];
  for (const r of readings) {
    lines.push(r.hasPitch
      ? `${r.sample},1,${r.noteNumber},${fixed4(r.cents)},${fixed4(r.frequencyHz)}`
      : `${r.sample},0,${r.noteNumber},,`);
  }
  return { csv: lines.join('\n') + '\n', renderMs, seconds: samples.length / rate, analyses: readings.length };
}

async function main () {
  fs.mkdirSync(workDir, { recursive: true });
  const files = [];
  for (const rate of [44100, 48000]) {
    for (const [name, samples] of [['tone-440', wav.tone(440, rate, 1.0)], ['tone-445', wav.tone(445, rate, 1.0)],
      ['tone-82', wav.tone(82.41, rate, 1.0, 0.3)], ['take', wav.take(rate)]]) {
      const file = path.join(workDir, `${name}-${rate}.wav`);
      wav.write(file, rate, samples);
      files.push(file);
    }
  }

  const served = await site.serve(path.resolve(siteDir), path.resolve(workDir));
  const browser = await site.launch();
  const page = await site.watchedPage(browser);
  await page.goto(served.origin + '/', { waitUntil: 'load' });

  const costs = [];
  const cases = [];
  for (const file of files) {
    for (const referenceHz of path.basename(file).startsWith('take') ? [440, 432] : [440]) {
      cases.push([`${path.basename(file)} at ${referenceHz} Hz`, async () => {
        const expected = execFileSync(analyzer, [file, '--reference', String(referenceHz)], { encoding: 'utf8' });
        const result = await page.evaluate(renderInPage, '/fixtures/' + path.basename(file), referenceHz);
        costs.push(result);
        if (result.csv !== expected) {
          const got = result.csv.split('\n');
          const want = expected.split('\n');
          const line = want.findIndex((l, i) => l !== got[i]);
          throw new Error(`line ${line + 1}: page "${got[line]}", orvanta-analyze "${want[line]}"`);
        }
      }]);
    }
  }

  cases.push(['no request left the origin, no uncaught exception', async () => {
    site.checkSameOrigin(page, served.origin);
    site.checkNoErrors(page);
  }]);

  cases.push(['the cost of the worklet (measured, not checked)', async () => {
    const seconds = costs.reduce((s, c) => s + c.seconds, 0);
    const ms = costs.reduce((s, c) => s + c.renderMs, 0);
    const analyses = costs.reduce((s, c) => s + c.analyses, 0);
    console.log(`cost: ${ms.toFixed(1)} ms for ${seconds.toFixed(2)} s of audio in ${analyses} analyses: `
      + `${(ms / seconds).toFixed(2)} ms per second of audio, ${(1000 * ms / analyses).toFixed(1)} us per analysis`);
  }]);

  cases.push(['closing', async () => {
    await site.close(browser);
    served.server.close();
  }]);

  await site.run(cases);
}

main();
