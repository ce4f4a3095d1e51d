// Writes the WAV files the web cases play: 32-bit float at the file's own
// rate for the offline renders, 16-bit for Chromium's fake microphone.
'use strict';

const fs = require('node:fs');

function write (file, rate, samples, bits = 32) {
  const bytesPerSample = bits / 8;
  const data = Buffer.alloc(samples.length * bytesPerSample);
  samples.forEach((s, i) => {
    if (bits === 32)
      data.writeFloatLE(s, i * 4);
    else
      data.writeInt16LE(Math.max(-32768, Math.min(32767, Math.round(s * 32767))), i * 2);
  });
  const fmt = Buffer.alloc(16);
  fmt.writeUInt16LE(bits === 32 ? 3 : 1, 0);
  fmt.writeUInt16LE(1, 2);
  fmt.writeUInt32LE(rate, 4);
  fmt.writeUInt32LE(rate * bytesPerSample, 8);
  fmt.writeUInt16LE(bytesPerSample, 12);
  fmt.writeUInt16LE(bits, 14);
  const chunk = (id, body) => {
    const header = Buffer.alloc(8);
    header.write(id, 0, 'ascii');
    header.writeUInt32LE(body.length, 4);
    return Buffer.concat([header, body]);
  };
  const wave = Buffer.concat([Buffer.from('WAVE'), chunk('fmt ', fmt), chunk('data', data)]);
  fs.writeFileSync(file, chunk('RIFF', wave));
}

function tone (frequencyHz, rate, seconds, amplitude = 0.5) {
  return Array.from({ length: Math.round(rate * seconds) },
    (_, i) => amplitude * Math.sin(2 * Math.PI * frequencyHz * i / rate));
}

function silence (rate, seconds) {
  return new Array(Math.round(rate * seconds)).fill(0);
}

/** Noise from a fixed seed, so a file is the same every run. */
function noise (rate, seconds, amplitude) {
  let state = 12345;
  return Array.from({ length: Math.round(rate * seconds) }, () => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return amplitude * (2 * state / 2147483648 - 1);
  });
}

/** A take: notes of several registers and levels, silences and a burst of noise. */
function take (rate) {
  return [].concat(tone(196, rate, 0.6), silence(rate, 0.3), tone(329.63, rate, 0.5, 0.2),
    noise(rate, 0.25, 0.3), silence(rate, 0.2), tone(82.41, rate, 0.7, 0.4), tone(1046.5, rate, 0.33),
    tone(440, rate, 0.4, 0.002));
}

module.exports = { write, tone, silence, take };
