// The stages a run has reached as its record tells them, for when its events
// cannot be read: the page then shows the run's last known state rather than
// a run that never started. Times the record does not hold are left unknown.
import type { RunRecord } from '../../core/runRecord';
import { holdsMachine } from '../../core/resourcesInUse';
import { hasStoredResults } from '../../core/runStatus';
import type { ReachedEvents } from './buildTimeline';

// What every run in the service's records has been through: it was submitted
// with its inputs and queued.
const submitted = ['input_uploaded', 'pre_processed', 'queued'];

function validDate(value: string | Date | undefined): Date | undefined {
  if (value === undefined) return undefined;
  const date = new Date(value);
  return Number.isNaN(date.getTime()) ? undefined : date;
}

export function recordReached(run: RunRecord): ReachedEvents {
  const reached = new Map<string, Date | undefined>();
  reached.set('created', validDate(run.openTime));
  for (const event of submitted) reached.set(event, undefined);
  const closed = run.closeTime !== undefined;
  if (closed || holdsMachine(run)) reached.set('started', validDate(run.running?.wall?.start_time));
  if (!closed) return reached;
  reached.set('stopped', validDate(run.closeTime));
  if (hasStoredResults(run)) {
    reached.set('storage_started', undefined);
    reached.set('storage_ended', undefined);
  }
  if (run.archived !== undefined) reached.set('archive', validDate(run.archived));
  return reached;
}
