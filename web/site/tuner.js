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
const vibrateKey = 'orvanta.vibrateWhenInTune'; // "1" when on
const doubleTapMilliseconds = 400; // the longest pause between the two taps of a double-tap
const pageStepHz = 10; // what Page Up and Page Down move the reference by
const wheelNotch = 120; // a wheel's notch in WheelEvent.wheelDelta

const page = {
  stage: document.getElementById('stage'),
  canvas: document.getElementById('tuner'),
  status: document.getElementById('status'),
  message: document.getElementById('message'),
  start: document.getElementById('start'),
  stop: document.getElementById('stop'),
  deviceChoice: document.getElementById('device-choice'),
  vibrateChoice: document.getElementById('vibrate-choice'),
  vibrate: document.getElementById('vibrate'),
  announcer: document.getElementById('announcer'),
  device: document.getElementById('device'),
  unit: document.getElementById('unit'),
  referenceControl: document.getElementById('reference-control'),
  reference: document.getElementById('reference'),
  note: document.getElementById('note'),
  readout: document.getElementById('readout')
};

let tunerModule = null; // WebAssembly.Module, compiled once
let rules = null;       // the module's exports on the page: the reference rule and the display
let display = null;     // the TunerCanvas
let listening = null;   // { context, stream, node } while listening
let latest = { frequencyHz: 0, cents: 0, noteNumber: -1, hasPitch: false }; // the newest analysis
let ticking = null;     // the display's tick while it listens or fades
let cues = null;        // the TunerCues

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

// The reference by the tuner's own rule: whatever is stored or dragged
// becomes the whole number 410..480 the module keeps.
function keptReference (offeredHz) {
  return rules.orvanta_reference_constrain(offeredHz);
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

/** Shows the reference on the canvas and on its slider element. */
function showReference (valueHz) {
  display.controls.valueHz = valueHz;
  page.referenceControl.setAttribute('aria-valuenow', String(valueHz));
  page.referenceControl.setAttribute('aria-valuetext', `${valueHz} hertz`);
}

function setReference (offeredHz) {
  const kept = keptReference(offeredHz);
  showReference(kept);
  localStorage.setItem(referenceKey, String(kept));
  if (listening !== null)
    listening.node.port.postMessage({ type: 'reference', referenceHz: kept });
  draw();
}

/** Draws the editor and keeps its texts for assistive technology; returns
    the texts of the reading.
*/
function draw () {
  const texts = display.draw();
  const [note = '', readout = ''] = texts.reading;
  if (page.note.textContent !== note)
    page.note.textContent = note;
  if (page.readout.textContent !== readout)
    page.readout.textContent = readout;
  if (page.reference.textContent !== texts.reference)
    page.reference.textContent = texts.reference;
  if (page.unit.textContent !== texts.unit)
    page.unit.textContent = texts.unit;
  return { note, readout };
}

/** The display's tick: runs while the page listens, and after Stop until the
    held reading has faded.
*/
function tick () {
  // The analyses since the last tick arrive before the next one: one
  // message each way a tick, which in silence is nearly all the page does.
  if (listening !== null)
    listening.node.port.postMessage({ type: 'poll' });
  display.tick(latest);
  const texts = draw();
  if (listening !== null)
    cues.update(latest, { ...texts, showHz: display.frameValues().showHz }, performance.now());
  if (listening === null && display.frameValues().holdLevel === 0) {
    clearInterval(ticking);
    ticking = null;
  }
}

function startTicking () {
  if (ticking === null)
    ticking = setInterval(tick, display.geometry.tickMilliseconds);
}

/** The reference's slider element by the keyboard and the wheel: arrows a
    hertz, Page Up and Page Down pageStepHz, Home and End the ends, Delete
    and Backspace the default; a wheel's notch a hertz, without scrolling.
*/
function watchReferenceKeys () {
  const control = page.referenceControl;
  const lowestHz = keptReference(-Infinity);
  const highestHz = keptReference(Infinity);
  control.setAttribute('aria-valuemin', String(lowestHz));
  control.setAttribute('aria-valuemax', String(highestHz));
  const steps = { ArrowUp: 1, ArrowRight: 1, ArrowDown: -1, ArrowLeft: -1, PageUp: pageStepHz, PageDown: -pageStepHz };
  const value = () => display.controls.valueHz;

  control.addEventListener('keydown', (event) => {
    if (event.altKey || event.ctrlKey || event.metaKey)
      return;
    if (event.key in steps)
      setReference(value() + steps[event.key]);
    else if (event.key === 'Home')
      setReference(lowestHz);
    else if (event.key === 'End')
      setReference(highestHz);
    else if (event.key === 'Delete' || event.key === 'Backspace')
      setReference(keptReference(NaN));
    else
      return;
    event.preventDefault();
  });

  let notches = 0; // the part of a notch a fine wheel has turned
  control.addEventListener('wheel', (event) => {
    event.preventDefault();
    notches += event.wheelDeltaY ? event.wheelDeltaY / wheelNotch : -Math.sign(event.deltaY);
    const whole = Math.trunc(notches);
    if (whole !== 0) {
      notches -= whole;
      setReference(value() + whole);
    }
  }, { passive: false });
}

/** The "Vibrate when in tune" switch, where the browser can vibrate: off
    at first, and remembered as the reference is.
*/
function watchVibrateChoice () {
  if (typeof navigator.vibrate !== 'function')
    return;
  page.vibrate.checked = localStorage.getItem(vibrateKey) === '1';
  cues.vibrate = page.vibrate.checked;
  page.vibrate.addEventListener('change', () => {
    cues.vibrate = page.vibrate.checked;
    localStorage.setItem(vibrateKey, page.vibrate.checked ? '1' : '0');
  });
  page.vibrateChoice.hidden = false;
}

/** Keeps the canvas's backing store at the device pixels its box covers,
    through every resize, turn, zoom and change of pixel density: the
    style sheet sizes the box, and this follows it.
*/
function watchSize () {
  const follow = () => {
    const { width, height } = page.canvas.getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    display.resize(width, Math.max(1, Math.round(width * ratio)), Math.max(1, Math.round(height * ratio)));
    draw();
  };
  follow();
  // Its device pixels change with a new density, its CSS pixels do not.
  const observer = new ResizeObserver(follow);
  try {
    observer.observe(page.canvas, { box: 'device-pixel-content-box' });
  } catch (error) {
    observer.observe(page.canvas);
  }
  const watchRatio = () => matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener('change', () => {
    follow();
    watchRatio();
  }, { once: true });
  watchRatio();
}

/** Lays the controls' own elements over their places on the canvas, in
    shares of its size, so that they follow it without a script.
*/
function placeOverCanvas (element, [x, y, width, height]) {
  const g = display.geometry.editor;
  element.style.left = `${(x + width / 2) / g.width * 100}%`;
  element.style.top = `${(y + height / 2) / g.height * 100}%`;
  element.style.width = `${width / g.width * 100}%`;
  element.style.height = `${height / g.height * 100}%`;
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

  // Disabling the focused Start would drop the focus to the page: it goes
  // on to Stop once listening, or back to Start.
  const focusFollows = document.activeElement === page.start;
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
      processorOptions: { module, referenceHz: display.controls.valueHz }
    });
    node.port.onmessage = (event) => {
      const readings = readingsFrom(event.data);
      if (readings.length > 0)
        latest = readings[readings.length - 1];
    };
    context.createMediaStreamSource(stream).connect(node).connect(context.destination);

    const [track] = stream.getAudioTracks();
    track.addEventListener('ended', () => {
      stop();
      showMessage(messages.unplugged);
    });

    listening = { context, stream, node };
    cues.reset(performance.now());
    startTicking();
    page.stop.disabled = false;
    if (focusFollows)
      page.stop.focus();
    await listDevices();
  } catch (error) {
    if (stream)
      stream.getTracks().forEach((t) => t.stop());
    page.start.disabled = false;
    if (focusFollows)
      page.start.focus();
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
  listening.stream.getTracks().forEach((t) => t.stop());
  listening.node.port.onmessage = null;
  listening.context.close();
  listening = null;
  latest = { frequencyHz: 0, cents: 0, noteNumber: -1, hasPitch: false };
  const focusFollows = document.activeElement === page.stop;
  page.stop.disabled = true;
  page.start.disabled = false;
  if (focusFollows)
    page.start.focus();
}

/** The controls on the canvas, as the editor's: the unit button and the
    reference control, by mouse and by touch. The button takes the keyboard
    focus when it is pressed, as the editor's does, and shows it while the
    page has it; a press on the reference control leaves the focus where it
    is. Both also have elements of their own over the canvas, which the
    keyboard and assistive technology reach.
*/
function watchPointer () {
  const stage = page.stage;
  const g = display.geometry;
  const controls = display.controls;
  let drag = null;     // { id, startY, startValueHz } from a press on the reference
  let pressed = null;  // the pointer pressing the unit button
  let lastTap = null;  // when the reference was last touched

  const update = (changes) => {
    Object.assign(controls, changes);
    draw();
  };

  // A finger also reaches a control anywhere in its element's larger area.
  const touches = (event, name, element) => {
    if (TunerCanvas.inside(g[name], display.editorPoint(event)))
      return true;
    if (event.pointerType === 'mouse' || element === undefined)
      return false;
    const r = element.getBoundingClientRect();
    return event.clientX >= r.left && event.clientX < r.right && event.clientY >= r.top && event.clientY < r.bottom;
  };

  stage.addEventListener('pointerdown', (event) => {
    if (touches(event, 'referenceControl', page.referenceControl)) {
      // A second touch soon after the first resets the reference, and a
      // drag that follows starts from the reset value.
      if (event.pointerType !== 'mouse') {
        const now = event.timeStamp;
        if (lastTap !== null && now - lastTap < doubleTapMilliseconds) {
          lastTap = null;
          setReference(keptReference(NaN));
        } else
          lastTap = now;
      }
      stage.setPointerCapture(event.pointerId);
      drag = { id: event.pointerId, startY: display.editorPoint(event).y, startValueHz: controls.valueHz };
      update({ dragging: true });
    } else if (touches(event, 'unitButton', page.unit)) {
      stage.setPointerCapture(event.pointerId);
      pressed = event.pointerId;
      page.unit.focus({ preventScroll: true });
      update({ down: true });
    }
    event.preventDefault();
  });

  stage.addEventListener('pointermove', (event) => {
    const point = display.editorPoint(event);
    if (drag !== null && event.pointerId === drag.id) {
      setReference(rules.orvanta_reference_drag(drag.startValueHz, drag.startY, point.y));
      return;
    }
    const overButton = event.pointerType === 'mouse' && TunerCanvas.inside(g.unitButton, point);
    const down = pressed !== null && touches(event, 'unitButton', page.unit);
    if (overButton !== controls.highlighted || down !== controls.down)
      update({ highlighted: overButton, down });
    stage.style.cursor = TunerCanvas.inside(g.referenceControl, point) ? 'ns-resize' : '';
  });

  const release = (event) => {
    if (drag !== null && event.pointerId === drag.id) {
      drag = null;
      update({ dragging: false });
    } else if (pressed !== null && event.pointerId === pressed) {
      pressed = null;
      // A button acts when it is released over itself.
      if (event.type === 'pointerup' && touches(event, 'unitButton', page.unit))
        display.setShowHz(! display.frameValues().showHz);
      update({ down: false });
    }
  };
  stage.addEventListener('pointerup', release);
  stage.addEventListener('pointercancel', release);
  stage.addEventListener('pointerleave', (event) => {
    if (event.pointerType === 'mouse' && controls.highlighted)
      update({ highlighted: false });
  });

  // The button's own element takes Tab, Return and Space; pointers press
  // the canvas.
  const showFocus = () => update({ focused: document.activeElement === page.unit && document.hasFocus() });
  page.unit.addEventListener('focus', showFocus);
  page.unit.addEventListener('blur', showFocus);
  page.unit.addEventListener('click', (event) => {
    // A pointer's press has acted already, on its release.
    if (event.detail !== 0)
      return;
    display.setShowHz(! display.frameValues().showHz);
    draw();
  });

  stage.addEventListener('dblclick', (event) => {
    if (TunerCanvas.inside(g.referenceControl, display.editorPoint(event)))
      setReference(keptReference(NaN));
  });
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
    page.status.textContent = '';
    return showMessage(messages.unsupported);
  }
  if (! window.isSecureContext)
    showMessage(messages.insecure);

  await loadModule();
  const geometry = await (await fetch('display-geometry.json')).json();

  // The display's face, in both weights, before anything is measured or drawn.
  const family = '"DejaVu Sans"';
  await Promise.all([document.fonts.load(`400 10px ${family}`), document.fonts.load(`700 10px ${family}`)]);
  display = new TunerCanvas(page.canvas, rules, geometry, family);
  showReference(storedReference());
  cues = new TunerCues(page.announcer, (cents) => rules.orvanta_in_tune(cents) !== 0);
  watchVibrateChoice();
  placeOverCanvas(page.unit, geometry.unitButton);
  placeOverCanvas(page.referenceControl, geometry.referenceControl);
  page.referenceControl.hidden = false;
  watchSize();
  watchPointer();
  watchReferenceKeys();
  page.start.disabled = false;
  page.status.textContent = '';

  if ('serviceWorker' in navigator && window.isSecureContext)
    navigator.serviceWorker.register('service-worker.js');
}

init().catch(() => {
  page.start.disabled = true;
  page.status.textContent = '';
  showMessage(messages.notLoaded);
});
