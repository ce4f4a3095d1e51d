// log2f and powf: the native build and the WebAssembly build of the same
// sweep over the tuner's note arithmetic give the same digest.
//
//   node maths-agreement.js NATIVE_PROGRAM MODULE.wasm
'use strict';

const { execFileSync } = require('node:child_process');
const fs = require('node:fs');

const [program, modulePath] = process.argv.slice(2);

const native = execFileSync(program, { encoding: 'utf8' }).trim();

const compiled = new WebAssembly.Module(fs.readFileSync(modulePath));
const imports = {};
for (const entry of WebAssembly.Module.imports(compiled)) {
  imports[entry.module] = imports[entry.module] || {};
  imports[entry.module][entry.name] = () => 52;
}
const digest = new WebAssembly.Instance(compiled, imports).exports;
digest._initialize();
const hash = BigInt.asUintN(64, digest.orvanta_maths_digest()).toString(16).padStart(16, '0');
const web = `${hash} ${digest.orvanta_maths_count()}`;

console.log(`native ${native}, WebAssembly ${web}`);
if (native !== web || ! /^[0-9a-f]{16} [1-9][0-9]{6,}$/.test(native)) {
  console.log('FAIL the digests differ');
  process.exit(1);
}
