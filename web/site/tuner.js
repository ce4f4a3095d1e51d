// The page: listens to the microphone on "Start", runs the tuner's module in
// an AudioWorklet, and shows each reading as text. Nothing leaves the page.
'use strict';

const messages = {
  insecure: 'The microphone needs a secure page: open the tuner over HTTPS, or on this computer at localhost.',
  unsupported: 'This browser cannot run the tuner: it needs AudioWorklet and WebAssembly.',
  refused: 'The microphone was refused. Allow it for this page in the browser\'s site settings, then press Start.',
  noDevice: 'No microphone or other input device was found.',
  unplugged: 'The input device was disconnected. Connect it again, then press Start.',
  failed: 'The input could not be opened.',
  notLoaded: 'The tuner could not be loaded. Reload the page to try again.',
  damagedReference: 'The saved reference could not be read; it starts again at 440 Hz.'
};

const referenceKey = 'orvanta.referenceHz';
const pollMilliseconds = 20; // how often the page asks the worklet for new analyses

const page = {
  message: document.getElementById('message'),
  start: document.getElementById('start'),
  stop: document.getElementById('stop'),
  deviceChoice: document.getElementById('device-choice'),
  device: document.getElementById('device'),
  reference: document.getElementById('reference'),
  note: document.getElementById('note'),
  cents: document.getElementById('cents'),
  frequency: document.getElementById('frequency')
};

let tunerModule = null; // WebAssembly.Module, compiled once
let rules = null;       // the module's exports on the page, for the reference rule
let listening = null;   // { context, stream, node, poll } while listening

function showMessage (text) {
  page.message.textContent = text;
  page.message.hidden = text === '';
}

function supported () {
  return typeof WebAssembly === 'object' && typeof AudioWorkletNode === 'function'
    && typeof AudioContext === 'function';
}

async function loadModule () {
  if (tunerModule === null) {
    // Compiled from the bytes, so a server without the application/wasm
    // type serves it too.
    const response = await fetch('orvanta.wasm');
    tunerModule = await WebAssembly.compile(await response.arrayBuffer());
    const imports = {};
    for (const entry of WebAssembly.Module.imports(tunerModule)) {
      imports[entry.module] = imports[entry.module] || {};
      imports[entry.module][entry.name] = () => 52;
    }
    rules = new WebAssembly.Instance(tunerModule, imports).exports;
    rules._initialize();
  }
  return tunerModule;
}

// The reference by the tuner's own rule: whatever is stored or typed becomes
// the whole number 410..480 the module keeps.
function keptReference (offeredHz) {
  return rules.orvanta_set_reference(offeredHz);
}

function storedReference () {
  // The rule keeps the default for what is not a number.
  const defaultReferenceHz = keptReference(NaN);
  const text = localStorage.getItem(referenceKey);
  if (text === null)
    return defaultReferenceHz;

  const value = Number(text);
  if (text.trim() === '' || ! Number.isFinite(value) || keptReference(value) !== value) {
    showMessage(messages.damagedReference);
    localStorage.setItem(referenceKey, String(defaultReferenceHz));
    return defaultReferenceHz;
  }
  return value;
}

function setReference (offeredHz) {
  const kept = keptReference(offeredHz);
  page.reference.value = String(kept);
  localStorage.setItem(referenceKey, String(kept));
  if (listening !== null)
    listening.node.port.postMessage({ type: 'reference', referenceHz: kept });
}

/** The analyses in a message of the worklet's, oldest first: `fields`
    values each, in the order below.
*/
function readingsFrom (message) {
  const { fields, readings: values } = message;
  const readings = [];
  for (let at = 0; at < values.length; at += fields) {
    readings.push({
      sample: values[at],
      frequencyHz: values[at + 1],
      cents: values[at + 2],
      noteNumber: values[at + 3],
      hasPitch: values[at + 4] !== 0
    });
  }
  return readings;
}

function showReading (reading) {
  if (! reading.hasPitch) {
    page.note.textContent = '';
    page.cents.textContent = '';
    page.frequency.textContent = '';
    return;
  }
  const name = rules.orvanta_pitch_class(reading.noteNumber);
  page.note.textContent = pitchClassName(name);
  page.cents.textContent = (reading.cents >= 0 ? '+' : '') + reading.cents.toFixed(1) + ' ct';
  page.frequency.textContent = reading.frequencyHz.toFixed(1) + ' Hz';
}

// The module's names are short ASCII strings in its memory.
function pitchClassName (address) {
  const bytes = new Uint8Array(rules.memory.buffer, address);
  let name = '';
  for (let i = 0; bytes[i] !== 0; ++i)
    name += String.fromCharCode(bytes[i]);
  return name;
}

async function listDevices () {
  const inputs = (await navigator.mediaDevices.enumerateDevices()).filter((d) => d.kind === 'audioinput');
  const chosen = page.device.value;
  page.device.replaceChildren(...inputs.map((d, i) => new Option(d.label || 'Input ' + (i + 1), d.deviceId)));
  if (inputs.some((d) => d.deviceId === chosen))
    page.device.value = chosen;
  page.deviceChoice.hidden = inputs.length < 2;
}

async function start () {
  if (! window.isSecureContext || ! navigator.mediaDevices)
    return showMessage(messages.insecure);
  if (! supported())
    return showMessage(messages.unsupported);

  page.start.disabled = true;
  showMessage('');

  let stream;
  try {
    const module = await loadModule();
    const audio = { echoCancellation: false, noiseSuppression: false, autoGainControl: false };
    if (page.device.value !== '')
      audio.deviceId = { exact: page.device.value };
    stream = await navigator.mediaDevices.getUserMedia({ audio });

    // Made after the permission prompt, which may outlast the click's
    // activation; a context that starts suspended is resumed.
    const context = new AudioContext();
    if (context.state === 'suspended')
      await context.resume();
    await context.audioWorklet.addModule('tuner-worklet.js');
    const node = new AudioWorkletNode(context, 'orvanta-tuner', {
      numberOfInputs: 1,
      numberOfOutputs: 1,
      processorOptions: { module, referenceHz: Number(page.reference.value) }
    });
    node.port.onmessage = (event) => {
      const readings = readingsFrom(event.data);
      if (readings.length > 0)
        showReading(readings[readings.length - 1]);
    };
    context.createMediaStreamSource(stream).connect(node).connect(context.destination);
    const poll = setInterval(() => node.port.postMessage({ type: 'poll' }), pollMilliseconds);

    const [track] = stream.getAudioTracks();
    track.addEventListener('ended', () => {
      stop();
      showMessage(messages.unplugged);
    });

    listening = { context, stream, node, poll };
    page.stop.disabled = false;
    await listDevices();
  } catch (error) {
    if (stream)
      stream.getTracks().forEach((t) => t.stop());
    page.start.disabled = false;
    const name = error && error.name;
    if (name === 'NotAllowedError' || name === 'SecurityError')
      showMessage(messages.refused);
    else if (name === 'NotFoundError' || name === 'OverconstrainedError' || name === 'NotReadableError')
      showMessage(messages.noDevice);
    else
      showMessage(messages.failed);
  }
}

function stop () {
  if (listening === null)
    return;
  clearInterval(listening.poll);
  listening.stream.getTracks().forEach((t) => t.stop());
  listening.node.port.onmessage = null;
  listening.context.close();
  listening = null;
  showReading({ hasPitch: false });
  page.stop.disabled = true;
  page.start.disabled = false;
}

async function init () {
  page.start.addEventListener('click', start);
  page.stop.addEventListener('click', stop);
  page.device.addEventListener('change', () => {
    if (listening !== null) {
      stop();
      start();
    }
  });

  if (! supported()) {
    page.start.disabled = true;
    return showMessage(messages.unsupported);
  }
  if (! window.isSecureContext)
    showMessage(messages.insecure);

  await loadModule();
  page.reference.min = String(keptReference(0));
  page.reference.max = String(keptReference(Infinity));
  page.reference.value = String(storedReference());
  page.reference.addEventListener('change', () => setReference(Number(page.reference.value)));

  if ('serviceWorker' in navigator && window.isSecureContext)
    navigator.serviceWorker.register('service-worker.js');
}

init().catch(() => {
  page.start.disabled = true;
  showMessage(messages.notLoaded);
});
