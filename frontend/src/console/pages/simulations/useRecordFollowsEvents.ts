// The run shown and its events tell one story: when the page learns events
// it had not seen for the run (or, at first sight, events that its record
// does not show yet), the run is read again into the run cache, from which
// its row, its badge, the status bar and the dashboard take its state.
import { useEffect, useRef } from 'react';
import type { ApiClient } from '../../../core/apiClient';
import type { RunRecord } from '../../../core/runRecord';
import { eventsAheadOfRecord } from '../../../core/runStatus';
import type { RunEvent } from '../../lifecycle/buildTimeline';
import { refreshRun } from '../../data/refreshRun';

function eventsKey(events: readonly RunEvent[]): string {
  return JSON.stringify(events.map(({ event, time }) => [event, time]));
}

export function useRecordFollowsEvents(
  api: ApiClient,
  run: RunRecord | undefined,
  events: readonly RunEvent[] | undefined,
): void {
  // The events last seen for each run on this page.
  const seen = useRef(new Map<string, string>());
  useEffect(() => {
    if (run === undefined || events === undefined) return;
    const key = eventsKey(events);
    const before = seen.current.get(run.runId);
    if (before === key) return;
    seen.current.set(run.runId, key);
    if (before === undefined && !eventsAheadOfRecord(run, events)) return;
    refreshRun(api, run.runId).catch((error: unknown) =>
      console.warn('Failed to read the run again', error),
    );
  }, [api, run, events]);
}
