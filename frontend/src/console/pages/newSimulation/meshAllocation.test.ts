import { describe, expect, it, vi } from 'vitest';
import type { Allocation, MeshAnalysis } from '../../../analyser';
import { MeshAnalysisError } from '../../../analyser';
import type { ApiClient } from '../../../core/apiClient';
import {
  allocationBalance,
  allocationForCores,
  fileSizeLabel,
  findExistingSimulation,
  meshesByProcess,
  mpiLayout,
  processCountForMeshes,
  recommendedProcessCount,
} from './meshAllocation';
import { analysisFailureText, suggestedCores } from './NewSimulationPage';

// An allocation from each process's mesh cells; meshes are numbered in order.
function allocationOf(processes: number[][]): Allocation {
  const meshProcess: number[] = [];
  processes.forEach((meshes, p) => meshes.forEach(() => meshProcess.push(p)));
  return {
    processes: processes.map((meshes) => ({ total: meshes.reduce((a, b) => a + b, 0), meshes })),
    meshProcess,
  };
}

// Allocations for 1 to n processes whose busiest totals are the given ones.
function analysisWithBusiest(busiest: number[]): MeshAnalysis {
  return {
    meshCells: [],
    daemonMeshes: busiest.length,
    allocations: busiest.map((top, k) =>
      allocationOf(Array.from({ length: k + 1 }, (_, p) => [p === 0 ? top : 1])),
    ),
  };
}

describe('mpiLayout', () => {
  it.each([
    [8, 3, { processes: 3, threadsPerProcess: 2, idleCores: 2 }],
    [4, 10, { processes: 4, threadsPerProcess: 1, idleCores: 0 }],
    [4, 0, { processes: 1, threadsPerProcess: 4, idleCores: 0 }],
    [4, 4, { processes: 4, threadsPerProcess: 1, idleCores: 0 }],
    [7, 2, { processes: 2, threadsPerProcess: 3, idleCores: 1 }],
    [1, 5, { processes: 1, threadsPerProcess: 1, idleCores: 0 }],
  ])('%i cores, %i meshes', (cores, meshes, layout) => {
    expect(mpiLayout(cores, meshes)).toEqual(layout);
  });
});

describe('processCountForMeshes', () => {
  it.each([
    [0, undefined],
    [-3, undefined],
    [1, 1],
    [12, 12],
    [32, 32],
    [40, 32],
  ])('%i meshes: %s', (n, count) => {
    expect(processCountForMeshes(n)).toBe(count);
  });
});

describe('recommendedProcessCount', () => {
  it.each([
    [[1000, 600, 520, 510], 3],
    [[1000, 500, 340, 260], 4],
    [[100, 100, 100], 1],
    [[100, 104, 96], 1],
    [[100, 60, 60, 50], 4],
  ])('busiest totals %j suggest %i', (busiest, count) => {
    expect(recommendedProcessCount(analysisWithBusiest(busiest))).toBe(count);
  });

  it('suggests nothing without allocations', () => {
    expect(recommendedProcessCount({ meshCells: [], daemonMeshes: 0, allocations: [] })).toBe(
      undefined,
    );
  });
});

describe('allocationBalance', () => {
  it.each([
    [[[0], [0]], 1],
    [[[100], [50]], 0.75],
    [[[90], [90], [90]], 1],
    [[[300], [0], [0]], 1 / 3],
  ])('%j: %f', (processes, balance) => {
    expect(allocationBalance(allocationOf(processes))).toBeCloseTo(balance, 10);
  });
});

describe('allocationForCores', () => {
  const analysis = analysisWithBusiest([10, 9, 8]);
  it.each([
    [1, 1],
    [2, 2],
    [3, 3],
    [16, 3],
  ])('%i cores draw the allocation of %i processes', (cores, processes) => {
    expect(allocationForCores(analysis, cores)?.processes).toHaveLength(processes);
  });

  it('limits the processes to the meshes, and has none without allocations', () => {
    const oneMesh = { ...analysisWithBusiest([10, 9, 8]), daemonMeshes: 1 };
    expect(allocationForCores(oneMesh, 8)?.processes).toHaveLength(1);
    expect(allocationForCores({ meshCells: [], daemonMeshes: 0, allocations: [] }, 4)).toBe(
      undefined,
    );
  });
});

describe('meshesByProcess', () => {
  it('lists each process’s meshes by cells, largest first, ties by index', () => {
    const allocation: Allocation = {
      processes: [
        { total: 0, meshes: [] },
        { total: 0, meshes: [] },
      ],
      meshProcess: [1, 0, 1, 1, 0],
    };
    expect(meshesByProcess(allocation, [5, 7, 9, 5, 8])).toEqual([
      [4, 1],
      [2, 0, 3],
    ]);
  });
});

describe('fileSizeLabel', () => {
  it.each([
    [0, '1 KB'],
    [500, '1 KB'],
    [1536, '2 KB'],
    [1048575, '1024 KB'],
    [1048576, '1.0 MB'],
    [2621440, '2.5 MB'],
  ])('%i bytes: %s', (bytes, label) => {
    expect(fileSizeLabel(bytes)).toBe(label);
  });
});

describe('suggestedCores', () => {
  it.each([
    [undefined, undefined],
    [{ state: 'reading' as const }, undefined],
    [{ state: 'failed' as const, message: 'x', meshLines: 12 }, 12],
    [{ state: 'failed' as const, message: 'x', meshLines: 40 }, 32],
    [{ state: 'failed' as const, message: 'x', meshLines: 0 }, undefined],
    [{ state: 'failed' as const, message: 'x', meshLines: undefined }, undefined],
    [{ state: 'analysed' as const, analysis: analysisWithBusiest([1000, 600, 520, 510]) }, 3],
    [
      {
        state: 'analysed' as const,
        analysis: { meshCells: [], daemonMeshes: 0, allocations: [] },
      },
      undefined,
    ],
  ])('%j suggests %s', (analysis, count) => {
    expect(suggestedCores(analysis)).toBe(count);
  });
});

describe('analysisFailureText', () => {
  it.each([
    [new MeshAnalysisError('IJK is missing', 12, 3), 'IJK is missing (line 12)'],
    [new MeshAnalysisError('The input is not UTF-8'), 'The input is not UTF-8'],
    [new Error('zarnex failed: worker error'), 'zarnex failed: worker error'],
  ])('%s', (error, text) => {
    expect(analysisFailureText(error)).toBe(text);
  });
});

describe('findExistingSimulation', () => {
  function apiListing(runs: { projectId: string | null | undefined }[]) {
    const asked: unknown[] = [];
    const api = {
      runs: vi.fn((options: unknown) => {
        asked.push(options);
        return Promise.resolve(
          (async function* () {
            yield* runs;
          })(),
        );
      }),
    } as unknown as ApiClient;
    return { api, asked };
  }

  it.each([
    [[{ projectId: 'p7' }, { projectId: 'p8' }], { projectId: 'p7' }],
    [[{ projectId: null }], { projectId: null }],
    [[{ projectId: undefined }], { projectId: null }],
    [[], undefined],
  ])('runs %j answer %j', async (runs, answer) => {
    const { api, asked } = apiListing(runs);
    expect(await findExistingSimulation(api, 'room_fire')).toEqual(answer);
    expect(asked).toEqual([{ chid: 'room_fire', limit: 1 }]);
  });
});
