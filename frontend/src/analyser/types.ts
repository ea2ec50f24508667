/** One MPI process of an allocation: its total cells and its meshes' cells. */
export interface MpiProcessAllocation {
  total: number;
  meshes: number[];
}

/** The processes by number, and for each mesh (file order) its process. */
export interface Allocation {
  processes: MpiProcessAllocation[];
  meshProcess: number[];
}

/** The module's analysis: the cells of each mesh, and an allocation when asked for. */
export interface Analysis {
  meshCells: number[];
  allocation: Allocation | null;
}

/** The worker's answer for one input file. Entry k of `allocations` is for k + 1 processes. */
export interface MeshAnalysis {
  meshCells: number[];
  daemonMeshes: number;
  allocations: Allocation[];
}

export interface AnalyserRequest {
  id: number;
  file: Blob;
}

export interface AnalyserErrorReply {
  message: string;
  line?: number;
  column?: number;
}

export type AnalyserReply =
  { id: number; analysis: MeshAnalysis } | { id: number; error: AnalyserErrorReply };
