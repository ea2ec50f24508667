// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { AnalyserModule, loadAnalyserModule } from './analyserModule';
import { compiledModule } from './testModule';
import { createRequestHandler } from './workerRequests';

function fileOf(text: string): Blob {
  return new Blob([text]);
}

function failingFile(reason: unknown): Blob {
  const file = new Blob(['']);
  Object.defineProperty(file, 'text', { value: () => Promise.reject(reason) });
  return file;
}

describe('the worker request handler', () => {
  const handle = createRequestHandler(Promise.resolve(new AnalyserModule(compiledModule)));

  it('answers the analysis under the request id', async () => {
    await expect(
      handle({ id: 7, file: fileOf('&MESH IJK=2,2,2 /\n&MESH IJK=1,1,1 /') }),
    ).resolves.toEqual({
      id: 7,
      analysis: {
        meshCells: [8, 1],
        daemonMeshes: 2,
        allocations: [
          { processes: [{ total: 9, meshes: [8, 1] }], meshProcess: [0, 0] },
          {
            processes: [
              { total: 8, meshes: [8] },
              { total: 1, meshes: [1] },
            ],
            meshProcess: [0, 1],
          },
        ],
      },
    });
  });

  it.each([
    [
      'an analyser error with its position',
      fileOf('&MESH IJK=10,x,10 /'),
      { message: 'ERROR: invalid token for IJK', line: 1, column: 14 },
    ],
    [
      'another error by its message',
      failingFile(new Error('could not read')),
      { message: 'could not read' },
    ],
    ['a thrown value that is no error by its text', failingFile('gone'), { message: 'gone' }],
  ])('answers %s', async (_name, file, error) => {
    const reply = await handle({ id: 3, file });
    expect(reply.id).toBe(3);
    expect(reply).toEqual({ id: 3, error });
  });

  it('answers every request with the load error when the module cannot be loaded', async () => {
    const failed = createRequestHandler(
      loadAnalyserModule(new Response('', { status: 500, statusText: 'Internal Server Error' })),
    );
    const replies = await Promise.all(
      [1, 2].map((id) => failed({ id, file: fileOf('&MESH IJK=1,1,1 /') })),
    );
    expect(replies).toEqual(
      [1, 2].map((id) => ({
        id,
        error: { message: 'Failed to load zarnex.wasm: 500 Internal Server Error' },
      })),
    );
  });

  it('answers a trap inside the module by its own text, without a position, and serves on', async () => {
    const module = new AnalyserModule(compiledModule);
    // An address beyond the module's memory makes the real export trap.
    const inner = module as unknown as { exports: Record<string, (...args: number[]) => bigint> };
    const real = inner.exports;
    inner.exports = {
      ...real,
      zarnex_analyse: (_address, length, processes) =>
        real.zarnex_analyse(0xfffffff0, length, processes),
    };
    const trapping = createRequestHandler(Promise.resolve(module));
    await expect(trapping({ id: 4, file: fileOf('&MESH IJK=1,1,1 /') })).resolves.toStrictEqual({
      id: 4,
      error: { message: 'memory access out of bounds' },
    });
    await expect(trapping({ id: 5, file: fileOf('&MESH IJK=1,2,3 /') })).resolves.toMatchObject({
      id: 5,
      analysis: { meshCells: [6] },
    });
  });

  it('keeps serving after a request failed', async () => {
    await handle({ id: 1, file: fileOf('&MESH IJK=1 /') });
    await expect(handle({ id: 2, file: fileOf('&MESH IJK=1,2,3 /') })).resolves.toMatchObject({
      id: 2,
      analysis: { meshCells: [6] },
    });
  });
});
