// Reading one run again from the service into the cache.
import type { ApiClient } from '../../core/apiClient';
import { RunRecord, runEntry } from '../../core/runRecord';
import { notifyRunsChanged, storeRereadRun } from './cache';

// Answers the run as the cache holds it then: a listing stored meanwhile may
// hold a newer row of it.
export async function refreshRun(api: ApiClient, runId: string): Promise<RunRecord> {
  const row = runEntry(new RunRecord(await api.run(runId)));
  const kept = await storeRereadRun(await api.accountId(), row);
  notifyRunsChanged();
  return new RunRecord(kept);
}

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

// Reads the run until `condition` holds, at most `tries` times spread evenly
// over `spanMs`, and answers the last record read either way.
export async function refreshRunUntil(
  api: ApiClient,
  runId: string,
  condition: (run: RunRecord) => boolean,
  tries = 4,
  spanMs = 10000,
): Promise<RunRecord> {
  const gap = spanMs / (tries - 1);
  let run = await refreshRun(api, runId);
  for (let read = 1; read < tries && !condition(run); read++) {
    await wait(gap);
    run = await refreshRun(api, runId);
  }
  return run;
}
