import type { AnalyserModule } from './analyserModule';
import { countMeshLines } from './countMeshLines';
import type { MeshAnalysis } from './types';

const MAX_ALLOCATIONS = 32;

/**
 * Counts the cells of every mesh and allocates them for 1 to N processes,
 * N being the smallest of max(1, daemonMeshes), the number of meshes and 32.
 * Each allocation is its own module call, so that every reply stays small.
 */
export function analyseMeshes(module: AnalyserModule, text: string): MeshAnalysis {
  const { meshCells } = module.analyse(text, 0);
  const daemonMeshes = countMeshLines(text);
  const bound = Math.min(Math.max(1, daemonMeshes), meshCells.length, MAX_ALLOCATIONS);
  const allocations = [];
  for (let processes = 1; processes <= bound; processes += 1) {
    allocations.push(module.allocate(meshCells, processes));
  }
  return { meshCells, daemonMeshes, allocations };
}
