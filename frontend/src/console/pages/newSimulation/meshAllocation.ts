// How an input's meshes go to MPI processes: the layout for a core count,
// the allocation drawn for it, its balance and the suggested core count.
import type { Allocation, MeshAnalysis } from '../../../analyser';
import type { ApiClient } from '../../../core/apiClient';

export interface MpiLayout {
  processes: number;
  threadsPerProcess: number;
  idleCores: number;
}

// No suggestion below one mesh; otherwise one process per mesh, at most 32.
export function processCountForMeshes(n: number): number | undefined {
  if (n < 1) return undefined;
  return Math.min(n, 32);
}

export function mpiLayout(cores: number, meshes: number): MpiLayout {
  const processes = Math.min(cores, Math.max(1, meshes));
  const threadsPerProcess = processes < cores ? Math.trunc(cores / processes) : 1;
  return { processes, threadsPerProcess, idleCores: cores - processes * threadsPerProcess };
}

export function allocationForCores(analysis: MeshAnalysis, cores: number): Allocation | undefined {
  const count = analysis.allocations.length;
  if (count === 0) return undefined;
  const processes = mpiLayout(cores, analysis.daemonMeshes).processes;
  return analysis.allocations[Math.min(processes, count) - 1];
}

function busiestTotal(allocation: Allocation): number {
  return Math.max(0, ...allocation.processes.map((p) => p.total));
}

// The mean process total over the largest; 1 when every process is empty.
export function allocationBalance(allocation: Allocation): number {
  const busiest = busiestTotal(allocation);
  if (busiest === 0) return 1;
  const sum = allocation.processes.reduce((total, p) => total + p.total, 0);
  return sum / allocation.processes.length / busiest;
}

// The fewest processes whose busiest one is within 5% of the best possible.
export function recommendedProcessCount(analysis: MeshAnalysis): number | undefined {
  if (analysis.allocations.length === 0) return undefined;
  const busiest = analysis.allocations.map(busiestTotal);
  const best = Math.min(...busiest);
  const index = busiest.findIndex((total) => total <= best * 1.05);
  return analysis.allocations[index].processes.length;
}

// For each process, its meshes' indices: the most cells first, then by index.
export function meshesByProcess(allocation: Allocation, meshCells: number[]): number[][] {
  const byProcess: number[][] = allocation.processes.map(() => []);
  allocation.meshProcess.forEach((process, mesh) => byProcess[process]?.push(mesh));
  for (const meshes of byProcess) meshes.sort((a, b) => meshCells[b] - meshCells[a] || a - b);
  return byProcess;
}

// The project of the CHID's runs when it has any: {projectId} (null when the
// runs are in no project), else undefined.
export async function findExistingSimulation(
  api: ApiClient,
  chid: string,
): Promise<{ projectId: string | null } | undefined> {
  const pager = await api.runs({ chid, limit: 1 });
  for await (const run of pager) return { projectId: run.projectId ?? null };
  return undefined;
}

export function fileSizeLabel(bytes: number): string {
  if (bytes < 1048576) return `${Math.max(1, Math.round(bytes / 1024))} KB`;
  return `${(bytes / 1048576).toFixed(1)} MB`;
}
