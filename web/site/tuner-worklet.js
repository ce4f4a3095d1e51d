// The tuner's analysis on the audio rendering thread: the WebAssembly module
// (compiled on the page and handed over in processorOptions) takes the first
// channel of every render quantum.
//
// process() allocates nothing: the samples go through views made once over
// the module's memory, and each analysis is kept in a ring made with the
// processor. The page asks for what is new ("poll") and gets it in a message
// made outside process().

const recordFields = 5; // newestSample, frequencyHz, cents, noteNumber, hasPitch
const keptAnalyses = 4096; // about 90 s of analyses at 44.1 kHz between two polls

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
    this.exports.orvanta_set_reference(referenceHz);
    this.capacity = this.exports.orvanta_input_capacity();
    this.makeViews();

    // Analyses as sample, frequency, cents, note, pitch; doubles hold the
    // module's floats and ints exactly.
    this.kept = new Float64Array(keptAnalyses * recordFields);
    this.written = 0;
    this.sent = 0;

    this.port.onmessage = (event) => {
      if (event.data.type === 'reference')
        this.exports.orvanta_set_reference(event.data.referenceHz);
      else if (event.data.type === 'poll')
        this.sendNew();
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

  /** The analyses since the last poll, oldest first; `lost` counts those
      the ring no longer held.
  */
  sendNew () {
    const lost = Math.max(0, this.written - this.sent - keptAnalyses);
    const from = this.sent + lost;
    const readings = new Float64Array((this.written - from) * recordFields);
    for (let n = from; n < this.written; ++n) {
      const at = (n % keptAnalyses) * recordFields;
      readings.set(this.kept.subarray(at, at + recordFields), (n - from) * recordFields);
    }
    this.sent = this.written;
    this.port.postMessage({ type: 'readings', readings, fields: recordFields, lost });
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
      const from = a * recordFields;
      const to = (this.written % keptAnalyses) * recordFields;
      this.kept[to] = currentFrame + this.recordInts[from];
      this.kept[to + 1] = this.recordFloats[from + 1];
      this.kept[to + 2] = this.recordFloats[from + 2];
      this.kept[to + 3] = this.recordInts[from + 3];
      this.kept[to + 4] = this.recordInts[from + 4];
      ++this.written;
    }

    return true;
  }
}

registerProcessor('orvanta-tuner', TunerProcessor);
