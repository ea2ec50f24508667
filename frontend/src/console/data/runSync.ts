// Background synchronisation of the cached runs: incremental from the stored
// high-water mark, or full; coalesced per account and ended by the watchdog
// when the service stops answering.
import type { ApiClient } from '../../core/apiClient';
import { runEntry, type RunEntryWire } from '../../core/runRecord';
import {
  newestOf,
  newestUpdateTime,
  notifyRunsChanged,
  readRunsLastSync,
  storeRunsAndCount,
  writeRunsLastSync,
  writeRunsSyncedAt,
} from './cache';
import { withProgressWatchdog, type ProgressControl } from './progressWatchdog';
import { coalescerOf, type RequestCoalescer } from './requestCoalescer';

const coalescers = new Map<string, RequestCoalescer>();

async function syncRunsOnce(
  api: ApiClient,
  accountId: string,
  { progress, signal }: ProgressControl,
  { full }: { full: boolean },
): Promise<void> {
  const since = full ? undefined : await readRunsLastSync(accountId);
  progress();
  const pager = await api.runs(since === undefined ? { signal } : { updatedSince: since, signal });
  progress();
  const rows: RunEntryWire[] = [];
  for await (const run of pager) {
    signal.throwIfAborted();
    rows.push(runEntry(run));
    progress();
  }
  signal.throwIfAborted();
  const count = await storeRunsAndCount(accountId, rows, { progress, signal });
  progress();
  // When the store holds just the rows stored now (a full sync that found
  // every cached run), their newest time is the store's; else read the store.
  // A run listed twice is stored as its last row.
  const stored = new Map(rows.map((row) => [row.run_id, row]));
  const newest =
    count !== undefined && count === stored.size
      ? newestOf([...stored.values()])
      : await newestUpdateTime(accountId);
  signal.throwIfAborted();
  if (newest !== undefined) await writeRunsLastSync(accountId, newest);
  await writeRunsSyncedAt(accountId, Date.now());
  notifyRunsChanged();
}

// Settles when the sync that serves this call has ended; a full request
// refetches every run (rows the service no longer lists stay cached).
export async function syncRuns(api: ApiClient, full: boolean): Promise<void> {
  const accountId = await api.accountId();
  return coalescerOf(coalescers, accountId).request(full, (fullSync) =>
    withProgressWatchdog((control) => syncRunsOnce(api, accountId, control, { full: fullSync })),
  );
}

export function syncRunsInBackground(api: ApiClient): void {
  syncRuns(api, false).catch((error: unknown) => console.error('Failed to sync runs', error));
}
