// What a run is now, as the console's lists, run page and dashboard badge it:
// closed runs are complete, an open run holding a machine (the service has a
// running copy of it) is running, any other open run is queued.
import { holdsMachine } from './resourcesInUse';
import type { RunRecord } from './runRecord';

export type RunStatus = 'complete' | 'running' | 'queued';

export function runStatus(run: RunRecord): RunStatus {
  if (run.closeTime !== undefined) return 'complete';
  return holdsMachine(run) ? 'running' : 'queued';
}
