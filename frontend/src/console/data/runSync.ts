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

// The most runs the service gives in one page (without a limit it gives 25):
// a listing of many runs then takes a quarter of the requests.
export const runsPerPage = 100;

// The newest update time over the cached runs once `rows` are stored, the
// store then holding `count` rows. The stored mark is that time for the rows
// kept from earlier syncs, so only the rows stored now can raise it; the
// store is read back only when there is no mark yet and it holds other rows.
// A run listed twice is stored as its last row.
async function newestAfterStoring(
  accountId: string,
  rows: RunEntryWire[],
  count: number | undefined,
): Promise<number | undefined> {
  const stored = [...new Map(rows.map((row) => [row.run_id, row])).values()];
  const newest = newestOf(stored);
  const mark = await readRunsLastSync(accountId);
  if (mark !== undefined) return newest === undefined ? mark : Math.max(mark, newest);
  return count === stored.length ? newest : newestUpdateTime(accountId);
}

async function syncRunsOnce(
  api: ApiClient,
  accountId: string,
  { progress, signal }: ProgressControl,
  { full }: { full: boolean },
): Promise<void> {
  const since = full ? undefined : await readRunsLastSync(accountId);
  progress();
  const pager = await api.runs(
    since === undefined
      ? { limit: runsPerPage, signal }
      : { updatedSince: since, limit: runsPerPage, signal },
  );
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
  const newest = await newestAfterStoring(accountId, rows, count);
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
