// What a run is now, as both interfaces show it. A run is complete only when
// it has closed with its results in storage; a run that closed without them
// was killed when its events say so, and otherwise ended without results
// (FDS stopped with an error, or it was stopped before it ran). An open run
// is running once its events say it started; while its events are not known,
// once the service has a running copy of it (a machine held for it). Any
// other open run is queued.
import { holdsMachine } from './resourcesInUse';
import type { RunRecord } from './runRecord';

export type RunStatus = 'complete' | 'killed' | 'noResults' | 'running' | 'queued';

// The part of a run event that the status reads.
export interface RunEventName {
  event: string;
}

// The event the service adds when a run is killed.
export const killedEvent = 'killed';
const startedEvent = 'started';
const stoppedEvent = 'stopped';
const storageEndedEvent = 'storage_ended';

export function hasStoredResults(run: RunRecord): boolean {
  return run.stored?.present === true;
}

// A closed run whose results are in storage: the runs the completed lists
// and counts hold, and the only ones that can be downloaded (once storing
// their results has ended: canDownloadResults).
export function isComplete(run: RunRecord): boolean {
  return run.closeTime !== undefined && hasStoredResults(run);
}

function has(events: readonly RunEventName[], name: string): boolean {
  return events.some((e) => e.event === name);
}

// Results are stored after the run stops, and a snapshot of them is taken
// when storing ends: until then a complete run's stored copy may be listed,
// but there is nothing to download yet. `events`: the run's event list when
// it is known; events that tell of no stop leave it to the record.
export function canDownloadResults(run: RunRecord, events?: readonly RunEventName[]): boolean {
  if (!isComplete(run)) return false;
  return events === undefined || !has(events, stoppedEvent) || has(events, storageEndedEvent);
}

// `events`: the run's event list when it is known.
export function runStatus(run: RunRecord, events?: readonly RunEventName[]): RunStatus {
  if (run.closeTime !== undefined) {
    if (hasStoredResults(run)) return 'complete';
    return events !== undefined && has(events, killedEvent) ? 'killed' : 'noResults';
  }
  if (events !== undefined) return has(events, startedEvent) ? 'running' : 'queued';
  return holdsMachine(run) ? 'running' : 'queued';
}

export const runStatusLabels: Record<RunStatus, string> = {
  complete: 'Complete',
  killed: 'Killed',
  // Short enough for a list's badge; the run's timeline says it ended
  // without results.
  noResults: 'No results',
  running: 'Running',
  queued: 'Queued',
};

// The badge colours of a status (the kit's badge knows complete, running,
// queued and failed).
export function runStatusTone(status: RunStatus): string {
  return status === 'killed' || status === 'noResults' ? 'failed' : status;
}

// Whether a run's events tell of a start or an end that its record does not
// show yet: the record is then older than the events.
export function eventsAheadOfRecord(run: RunRecord, events: readonly RunEventName[]): boolean {
  if (run.closeTime !== undefined) return false;
  return has(events, stoppedEvent) || (has(events, startedEvent) && !holdsMachine(run));
}
