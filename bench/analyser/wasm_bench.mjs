// WebAssembly half of the analyser benchmark: the same pass as the native
// driver, through the module's exports as the worker calls them (copy the
// input in, call, decode the reply, free both buffers). Prints the
// fastest pass in microseconds.
import { readFileSync } from 'node:fs';

const [wasmPath, inputPath, passesText] = process.argv.slice(2);
const passes = Number(passesText);
const module = new WebAssembly.Module(readFileSync(wasmPath));
const exports = new WebAssembly.Instance(module, {}).exports;
const encoder = new TextEncoder();
const decoder = new TextDecoder();

function call(entry, bytes, processes) {
  const input = exports.zarnex_alloc(bytes.length) >>> 0;
  new Uint8Array(exports.memory.buffer, input, bytes.length).set(bytes);
  const result = BigInt.asUintN(64, exports[entry](input, bytes.length, processes));
  exports.zarnex_free(input, bytes.length);
  const address = Number(result >> 32n);
  const length = Number(result & 0xffffffffn);
  const text = decoder.decode(new Uint8Array(exports.memory.buffer, address, length));
  exports.zarnex_free(address, length);
  return text;
}

const text = encoder.encode(readFileSync(inputPath, 'utf8'));
let checksum = 0;
const micros = [];
for (let pass = 0; pass < passes; pass += 1) {
  const begin = process.hrtime.bigint();
  const analysis = call('zarnex_analyse', text, 0);
  const cells = encoder.encode(analysis.slice(analysis.indexOf('['), analysis.indexOf(']') + 1));
  checksum += analysis.length;
  for (let processes = 1; processes <= 32; processes += 1) {
    checksum += call('zarnex_allocate', cells, processes).length;
  }
  micros.push(Number(process.hrtime.bigint() - begin) / 1000);
}
micros.sort((a, b) => a - b);
console.error(`wasm reply bytes per pass: ${checksum / passes}`);
console.log(micros[0].toFixed(1));
