// The cores and memory the organisation's runs hold now, as every page shows
// them and as the service's own load figure counts them: a run holds its
// machine from the moment the service has a running copy of it (starting or
// under way) until it closes. A queued run waits for a machine and holds none.
import type { RunRecord } from './runRecord';

export function holdsMachine(run: RunRecord): boolean {
  return run.closeTime === undefined && run.running?.present === true;
}

export interface ResourcesInUse {
  cores: number;
  // GiB
  memory: number;
}

// A run without a core count or memory figure adds 0.
export function resourcesInUse(runs: Iterable<RunRecord>): ResourcesInUse {
  let cores = 0;
  let memory = 0;
  for (const run of runs) {
    if (!holdsMachine(run)) continue;
    cores += run.runParams?.core_count ?? 0;
    memory += run.runParams?.mem_gb ?? 0;
  }
  return { cores, memory };
}
