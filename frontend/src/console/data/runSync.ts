// Background synchronisation of the cached runs: incremental from the stored
// high-water mark, or full; coalesced per account and ended by the watchdog
// when the service stops answering.
import type { ApiClient } from '../../core/apiClient';
import { runEntry, type RunEntryWire } from '../../core/runRecord';
import {
  countRuns,
  newestOf,
  newestUpdateTime,
  notifyRunsChanged,
  readRunsLastSync,
  storeRunsAndCount,
  writeRunsLastSync,
  writeRunsSyncedAt,
} from './cache';
import { NewRunWrites, takenBack } from './newRunWrites';
import { withProgressWatchdog, type ProgressControl } from './progressWatchdog';
import { coalescerOf, type RequestCoalescer } from './requestCoalescer';

const coalescers = new Map<string, RequestCoalescer>();

// The most runs the service gives in one page (without a limit it gives 25):
// a listing of many runs then takes a quarter of the requests.
export const runsPerPage = 100;

// A listing is no snapshot: a run updated while it is read, on a page already
// read, is on no page of it, and runs listed on later pages can raise the mark
// past that update. An incremental listing therefore asks from this long
// before the mark; the runs it lists again are stored again as they are.
export const markOverlapMs = 5 * 60 * 1000;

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

// The rows a sync writes in its last transaction: those of the runs the
// cache held before (in the order listed, so a run listed twice ends as its
// last row), and, for each run it added that a read of the run alone wrote
// since, its last row again.
function lastWriteRows(
  rows: RunEntryWire[],
  { held, rewritten }: { held: RunEntryWire[]; rewritten: string[] },
): RunEntryWire[] {
  if (rewritten.length === 0) return held;
  const last = new Map(rows.map((row) => [row.run_id, row]));
  return [...held, ...rewritten.map((runId) => last.get(runId)!)];
}

// Lists the runs and stores them. The rows of runs new to the cache are
// written as each page arrives; the rows of runs it held, at the end in one
// transaction. A sync that fails or is abandoned before that transaction has
// stored takes the new runs out again, so the cache and its mark stay as they
// were.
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
      : { updatedSince: Math.max(0, since - markOverlapMs), limit: runsPerPage, signal },
  );
  progress();
  const rows: RunEntryWire[] = [];
  const writes = new NewRunWrites(accountId, progress);
  // An abandoned listing takes its new runs back at once, not only when its
  // page request ends.
  const takeBack = () => void writes.takeBack();
  signal.addEventListener('abort', takeBack);
  let count: number | undefined;
  try {
    // The next page is on its way while this one's rows are made and
    // handed to the database: that work is the page's own, and it would
    // otherwise come between the requests.
    for await (const runs of pager.pages({ ahead: true })) {
      signal.throwIfAborted();
      const page = runs.map(runEntry);
      progress();
      writes.throwIfFailed();
      writes.write(page);
      rows.push(...page);
    }
    signal.throwIfAborted();
    const last = lastWriteRows(rows, await writes.held());
    signal.removeEventListener('abort', takeBack);
    signal.throwIfAborted();
    await takenBack(accountId);
    count =
      last.length > 0
        ? await storeRunsAndCount(accountId, last, { progress, signal })
        : rows.length > 0
          ? await countRuns(accountId)
          : undefined;
  } catch (error) {
    signal.removeEventListener('abort', takeBack);
    await writes.takeBack();
    throw error;
  }
  writes.keep();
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
