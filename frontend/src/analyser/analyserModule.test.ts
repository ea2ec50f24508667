// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { AnalyserModule, loadAnalyserModule } from './analyserModule';
import { FdsParseError } from './FdsParseError';
import { compiledModule, meshesText, wasmBytes } from './testModule';

const PAGE = 65536;

function rawCall(
  exportName: 'zarnex_analyse' | 'zarnex_allocate',
  text: string,
  processes: number,
) {
  const exports = new WebAssembly.Instance(compiledModule, {}).exports as unknown as {
    memory: WebAssembly.Memory;
    zarnex_alloc(n: number): number;
    zarnex_free(a: number, n: number): void;
    zarnex_analyse(a: number, n: number, p: number): bigint;
    zarnex_allocate(a: number, n: number, p: number): bigint;
  };
  const bytes = new TextEncoder().encode(text);
  const input = exports.zarnex_alloc(bytes.length);
  new Uint8Array(exports.memory.buffer, input, bytes.length).set(bytes);
  const result = BigInt.asUintN(64, exports[exportName](input, bytes.length, processes));
  const reply = new Uint8Array(
    exports.memory.buffer,
    Number(result >> 32n),
    Number(result & 0xffffffffn),
  );
  return JSON.parse(new TextDecoder().decode(reply));
}

function caught(run: () => unknown): unknown {
  try {
    run();
  } catch (error) {
    return error;
  }
  throw new Error('expected a failure');
}

describe('the zarnex module', () => {
  it('needs no imports and exports exactly its four functions and memory', () => {
    expect(WebAssembly.Module.imports(compiledModule)).toHaveLength(0);
    expect(WebAssembly.Module.exports(compiledModule)).toEqual([
      { name: 'memory', kind: 'memory' },
      { name: 'zarnex_alloc', kind: 'function' },
      { name: 'zarnex_free', kind: 'function' },
      { name: 'zarnex_analyse', kind: 'function' },
      { name: 'zarnex_allocate', kind: 'function' },
    ]);
  });

  it('starts with 17 pages of memory', () => {
    expect(new AnalyserModule(compiledModule).memory.buffer.byteLength).toBe(17 * PAGE);
  });

  it('answers zarnex_allocate with 0 processes with an error reply', () => {
    expect(rawCall('zarnex_allocate', '[1,2]', 0)).toEqual({
      error: { message: 'at least one MPI process is needed', line: null, column: null },
    });
  });

  it('answers zarnex_analyse with the full reply document', () => {
    expect(rawCall('zarnex_analyse', '&MESH IJK=10,20,30, XB=0,1,0,2,0,3 /', 1)).toEqual({
      ok: {
        meshCells: [6000],
        allocation: { processes: [{ total: 6000, meshes: [6000] }], meshProcess: [0] },
      },
    });
  });
});

describe('AnalyserModule.analyse', () => {
  const module = new AnalyserModule(compiledModule);

  it.each([
    [
      'one mesh on one process',
      '&MESH IJK=10,20,30, XB=0,1,0,2,0,3 /',
      1,
      {
        meshCells: [6000],
        allocation: { processes: [{ total: 6000, meshes: [6000] }], meshProcess: [0] },
      },
    ],
    [
      'no allocation by default',
      '&MESH IJK=1,2,3 /\n&MESH IJK=2,2,2 /',
      undefined,
      { meshCells: [6, 8], allocation: null },
    ],
    ['a file without meshes', "&HEAD CHID='x' /\n&TAIL /", 0, { meshCells: [], allocation: null }],
    ['an empty text', '', 0, { meshCells: [], allocation: null }],
    [
      'more processes than meshes',
      '&MESH IJK=7,1,1 /\n&MESH IJK=3,1,1 /',
      3,
      {
        meshCells: [7, 3],
        allocation: {
          processes: [
            { total: 7, meshes: [7] },
            { total: 3, meshes: [3] },
            { total: 0, meshes: [] },
          ],
          meshProcess: [0, 1],
        },
      },
    ],
  ])('%s', (_name, text, processes, expected) => {
    expect(module.analyse(text, processes)).toEqual(expected);
  });

  it.each([
    [
      'a MULT_ID that names no MULT group',
      "&HEAD CHID='x' /\n &MESH IJK=1,1,1, MULT_ID='m' /",
      "MULT_ID 'm' names no MULT group",
      2,
      27,
    ],
    ['two IJK values', '&MESH IJK=10,10 /', 'incorrect number of IJK parameters', 1, 1],
    ['a decimal IJK value', '&MESH IJK=10,10.5,10 /', 'invalid digit found in string', 1, 14],
    ['a quoted IJK value', "&MESH IJK=10,'A',10 /", 'ERROR: invalid token for IJK', 1, 14],
    ['an unclosed quote', "&MESH IJK=1,1,1, ID='m /", 'Unclosed quote', 1, 21],
    [
      'a missing equals sign',
      '&MESH IJK 1,1,1 /',
      'no equals succeeding the parameter name',
      1,
      11,
    ],
  ])('reports %s with its position', (_name, text, message, line, column) => {
    const error = caught(() => module.analyse(text));
    expect(error).toBeInstanceOf(FdsParseError);
    expect(error).toMatchObject({ name: 'FdsParseError', message, line, column });
  });

  it('reports bytes that are not UTF-8 without a position', () => {
    const error = caught(() => module.analyse(new Uint8Array([0x26, 0x41, 0xff, 0x2f])));
    expect(error).toBeInstanceOf(FdsParseError);
    expect(error).toMatchObject({
      message: "the input file isn't valid UTF-8: invalid utf-8 sequence of 1 bytes from index 2",
      line: undefined,
      column: undefined,
    });
  });

  it('reads text as UTF-8', () => {
    expect(module.analyse("&HEAD TITLE='Größe €' /\n&MESH IJK=2,2,2 /").meshCells).toEqual([8]);
  });
});

describe('AnalyserModule.allocate', () => {
  const module = new AnalyserModule(compiledModule);

  it.each([
    [
      [100, 50, 50, 30],
      2,
      {
        processes: [
          { total: 130, meshes: [100, 30] },
          { total: 100, meshes: [50, 50] },
        ],
        meshProcess: [0, 1, 1, 0],
      },
    ],
    [
      [5, 9, 5],
      3,
      {
        processes: [
          { total: 9, meshes: [9] },
          { total: 5, meshes: [5] },
          { total: 5, meshes: [5] },
        ],
        meshProcess: [1, 0, 2],
      },
    ],
    [
      [4],
      2,
      {
        processes: [
          { total: 4, meshes: [4] },
          { total: 0, meshes: [] },
        ],
        meshProcess: [0],
      },
    ],
  ])('allocates %j to %i processes', (cells, processes, expected) => {
    expect(module.allocate(cells, processes)).toEqual(expected);
  });

  it('reports cells that are not unsigned 32-bit integers as an FdsParseError', () => {
    const error = caught(() => module.allocate([1, -2], 2));
    expect(error).toBeInstanceOf(FdsParseError);
    expect((error as Error).message).toMatch(/^invalid mesh cells: .* at line 1 column 4$/);
  });
});

describe('the process-count check', () => {
  const module = new AnalyserModule(compiledModule);

  it.each([1.5, 4294967296, -1, Number.NaN])('refuses %s for analyse', (processes) => {
    const error = caught(() => module.analyse('&MESH IJK=1,1,1 /', processes));
    expect(error).toBeInstanceOf(RangeError);
    expect((error as Error).message).toBe(`Invalid number of MPI processes: ${processes}`);
  });

  it.each([0, 1.5, 4294967296])('refuses %s for allocate', (processes) => {
    const error = caught(() => module.allocate([1], processes));
    expect(error).toBeInstanceOf(RangeError);
    expect((error as Error).message).toBe(`Invalid number of MPI processes: ${processes}`);
  });
});

describe('memory use', () => {
  // Sixty calls on a megabyte of input take seconds on a busy machine; the
  // limit only keeps a hung module from stalling the run.
  it('frees the input and reply buffers of every call', { timeout: 60_000 }, () => {
    const module = new AnalyserModule(compiledModule);
    // About 1 MB of input and a reply with 20,000 numbers per call: keeping
    // either buffer would grow the memory by tens of megabytes.
    const text = meshesText(20000);
    const cells = module.analyse(text).meshCells;
    module.allocate(cells, 8);
    const settled = module.memory.buffer.byteLength;
    for (let round = 0; round < 30; round += 1) {
      module.analyse(text);
      module.allocate(cells, 8);
    }
    expect(module.memory.buffer.byteLength).toBeLessThanOrEqual(settled + 2 * 1024 * 1024);
  });
});

describe('a failure inside the module', () => {
  it('is thrown as a runtime error, and the next call runs on a fresh instance', () => {
    const module = new AnalyserModule(compiledModule);
    // Four billion processes cannot be held in 32-bit memory: the module traps.
    const error = caught(() => module.allocate([1, 2, 3], 4294967295));
    expect(error).toBeInstanceOf(WebAssembly.RuntimeError);
    expect(error).not.toBeInstanceOf(FdsParseError);
    expect(module.memory.buffer.byteLength).toBe(17 * PAGE);
    expect(module.analyse('&MESH IJK=2,3,4 /', 1).meshCells).toEqual([24]);
    expect(module.allocate([5, 9, 5], 3).meshProcess).toEqual([1, 0, 2]);
  });

  it('replaces the instance also when the engine stops the call with another error', () => {
    const module = new AnalyserModule(compiledModule);
    const first = module.memory;
    // The engine reports a stack overflow inside the module as a RangeError,
    // with the module's own stack pointer left where the call stopped.
    const inner = module as unknown as { exports: Record<string, unknown> };
    inner.exports = {
      ...inner.exports,
      zarnex_analyse: () => {
        throw new RangeError('Maximum call stack size exceeded');
      },
    };
    const error = caught(() => module.analyse('&MESH IJK=2,3,4 /'));
    expect(error).toBeInstanceOf(RangeError);
    expect(module.memory).not.toBe(first);
    expect(module.analyse('&MESH IJK=2,3,4 /', 1).meshCells).toEqual([24]);
  });
});

describe('loadAnalyserModule', () => {
  const text = '&MESH IJK=2,2,2 /';
  const base64 = Buffer.from(wasmBytes).toString('base64');

  it.each([
    ['a compiled module', () => compiledModule],
    ['bytes', () => wasmBytes],
    ['an array buffer', () => wasmBytes.slice().buffer],
    [
      'a response',
      () => new Response(wasmBytes, { headers: { 'content-type': 'application/wasm' } }),
    ],
    ['a data URL', () => `data:application/wasm;base64,${base64}`],
  ])('loads from %s', async (_name, source) => {
    const module = await loadAnalyserModule(source());
    expect(module.analyse(text).meshCells).toEqual([8]);
  });

  it('refuses an answer that is not OK', async () => {
    const response = new Response('missing', { status: 404, statusText: 'Not Found' });
    await expect(loadAnalyserModule(response)).rejects.toThrow(
      'Failed to load zarnex.wasm: 404 Not Found',
    );
  });
});
