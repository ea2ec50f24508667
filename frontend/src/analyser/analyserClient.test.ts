import { describe, expect, it } from 'vitest';
import { createAnalyserClient } from './analyserClient';
import { MeshAnalysisError } from './MeshAnalysisError';
import type { AnalyserRequest, MeshAnalysis } from './types';

class FakeWorker extends EventTarget {
  posted: AnalyserRequest[] = [];
  terminated = false;

  postMessage(message: AnalyserRequest): void {
    this.posted.push(message);
  }

  terminate(): void {
    this.terminated = true;
  }

  reply(data: unknown): void {
    this.dispatchEvent(new MessageEvent('message', { data }));
  }

  fail(message?: string): void {
    this.dispatchEvent(
      message === undefined ? new Event('error') : new ErrorEvent('error', { message }),
    );
  }
}

function setUp() {
  const workers: FakeWorker[] = [];
  const client = createAnalyserClient(() => {
    const worker = new FakeWorker();
    workers.push(worker);
    return worker as unknown as Worker;
  });
  return { client, workers };
}

const analysis = (cells: number[]): MeshAnalysis => ({
  meshCells: cells,
  daemonMeshes: cells.length,
  allocations: [],
});

describe('the page-side analyser client', () => {
  it('starts one worker and matches replies to requests by id, in any order', async () => {
    const { client, workers } = setUp();
    const file = new Blob(['&MESH IJK=1,1,1 /']);
    const first = client.analyseInputFile(file);
    const second = client.analyseInputFile(file);
    expect(workers).toHaveLength(1);
    expect(workers[0].posted).toEqual([
      { id: 0, file },
      { id: 1, file },
    ]);
    workers[0].reply({ id: 1, analysis: analysis([2]) });
    workers[0].reply({ id: 0, analysis: analysis([1]) });
    await expect(first).resolves.toEqual(analysis([1]));
    await expect(second).resolves.toEqual(analysis([2]));
  });

  it.each([
    [{ message: 'incorrect number of IJK parameters', line: 3, column: 1 }, 3, 1],
    [{ message: 'Invalid number of MPI processes: 1.5' }, undefined, undefined],
  ])('rejects an error reply %j with a MeshAnalysisError', async (error, line, column) => {
    const { client, workers } = setUp();
    const pending = client.analyseInputFile(new Blob(['x']));
    workers[0].reply({ id: 0, error });
    const rejection = await pending.catch((reason: unknown) => reason);
    expect(rejection).toBeInstanceOf(MeshAnalysisError);
    expect(rejection).toMatchObject({
      name: 'MeshAnalysisError',
      message: error.message,
      line,
      column,
    });
  });

  it('ignores a reply whose id is not pending', async () => {
    const { client, workers } = setUp();
    const pending = client.analyseInputFile(new Blob(['x']));
    workers[0].reply({ id: 0, analysis: analysis([5]) });
    await expect(pending).resolves.toEqual(analysis([5]));
    expect(() => workers[0].reply({ id: 0, analysis: analysis([6]) })).not.toThrow();
    expect(() => workers[0].reply({ id: 42, error: { message: 'late' } })).not.toThrow();
  });

  it.each([
    ['its message', 'out of memory', 'zarnex failed: out of memory'],
    ['no message', undefined, 'zarnex failed: worker error'],
  ])(
    'rejects every pending request when the worker fails with %s, then starts a new one',
    async (_name, message, text) => {
      const { client, workers } = setUp();
      const requests = [
        client.analyseInputFile(new Blob(['a'])),
        client.analyseInputFile(new Blob(['b'])),
      ];
      workers[0].fail(message);
      for (const request of requests) {
        const rejection = await request.catch((reason: unknown) => reason);
        expect(rejection).toBeInstanceOf(Error);
        expect(rejection).not.toBeInstanceOf(MeshAnalysisError);
        expect((rejection as Error).message).toBe(text);
      }
      expect(workers[0].terminated).toBe(true);

      const next = client.analyseInputFile(new Blob(['c']));
      expect(workers).toHaveLength(2);
      expect(workers[1].posted.map((request) => request.id)).toEqual([2]);
      workers[1].reply({ id: 2, analysis: analysis([3]) });
      await expect(next).resolves.toEqual(analysis([3]));
    },
  );

  it('rejects the request when no worker can be started, and tries again next time', async () => {
    let attempts = 0;
    const client = createAnalyserClient(() => {
      attempts += 1;
      throw new Error('workers are not available');
    });
    await expect(client.analyseInputFile(new Blob(['x']))).rejects.toThrow(
      'workers are not available',
    );
    await expect(client.analyseInputFile(new Blob(['x']))).rejects.toThrow(
      'workers are not available',
    );
    expect(attempts).toBe(2);
  });

  it('answers the same worker until it fails', () => {
    const { client } = setUp();
    expect(client.analyserWorker()).toBe(client.analyserWorker());
  });
});
