// Test helper: the built analyser module, read from disk.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

export const wasmPath = fileURLToPath(new URL('./generated/zarnex.wasm', import.meta.url));
export const wasmBytes = new Uint8Array(readFileSync(wasmPath));
export const compiledModule = new WebAssembly.Module(wasmBytes);

/** An FDS text with `count` meshes of 10×10×(k+1) cells, one per line. */
export function meshesText(count: number): string {
  const lines = ["&HEAD CHID='grid', TITLE='generated' /"];
  for (let k = 0; k < count; k += 1) {
    lines.push(`&MESH IJK=10,10,${k + 1}, XB=${k},${k + 1},0,1,0,1 /`);
  }
  lines.push('&TAIL /');
  return lines.join('\n');
}
