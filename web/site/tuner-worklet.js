// The tuner's analysis on the audio rendering thread: the WebAssembly module
// (compiled on the page and handed over in processorOptions) takes the first
// channel of every render quantum and reports each analysis it runs.
//
// process() allocates nothing for the samples: they go through views made
// once over the module's memory. The one allocation is the message that
// carries an analysis out, about 43 times a second.

const recordFields = 5; // newestSample, frequencyHz, cents, noteNumber, hasPitch

class TunerProcessor extends AudioWorkletProcessor {
  constructor (options) {
    super();
    const { module, referenceHz } = options.processorOptions;

    // The module's only imports are the C library's exit and file calls,
    // which the tuner never reaches; each answers "not supported".
    const imports = {};
    for (const entry of WebAssembly.Module.imports(module)) {
      imports[entry.module] = imports[entry.module] || {};
      imports[entry.module][entry.name] = () => 52;
    }

    this.exports = new WebAssembly.Instance(module, imports).exports;
    this.exports._initialize();
    this.exports.orvanta_prepare(sampleRate);
    this.referenceHz = this.exports.orvanta_set_reference(referenceHz);
    this.capacity = this.exports.orvanta_input_capacity();
    this.makeViews();

    this.port.onmessage = (event) => {
      if (event.data.type === 'reference')
        this.referenceHz = this.exports.orvanta_set_reference(event.data.referenceHz);
    };
  }

  makeViews () {
    const buffer = this.exports.memory.buffer;
    this.input = new Float32Array(buffer, this.exports.orvanta_input(), this.capacity);
    const records = this.exports.orvanta_records();
    const length = recordFields * this.exports.orvanta_record_capacity();
    this.recordInts = new Int32Array(buffer, records, length);
    this.recordFloats = new Float32Array(buffer, records, length);
  }

  process (inputs) {
    const channel = inputs[0] && inputs[0][0];

    // With nothing connected there is no channel; the tuner waits.
    if (channel === undefined)
      return true;

    if (this.input.buffer !== this.exports.memory.buffer)
      this.makeViews();

    this.input.set(channel);
    const analyses = this.exports.orvanta_process(channel.length);

    for (let a = 0; a < analyses; ++a) {
      const at = a * recordFields;
      this.port.postMessage({
        type: 'reading',
        sample: currentFrame + this.recordInts[at],
        frequencyHz: this.recordFloats[at + 1],
        cents: this.recordFloats[at + 2],
        noteNumber: this.recordInts[at + 3],
        hasPitch: this.recordInts[at + 4] !== 0
      });
    }

    return true;
  }
}

registerProcessor('orvanta-tuner', TunerProcessor);
