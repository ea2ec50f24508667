export { analyseInputFile, analyserWorker } from './analyseInputFile';
export { countMeshLines } from './countMeshLines';
export { MeshAnalysisError } from './MeshAnalysisError';
export type { Allocation, MeshAnalysis, MpiProcessAllocation } from './types';
