// The console's access to the per-account cache of runs and projects: one
// open database per account for the whole page, and the notifications on
// which the pages read the cache again.
import { unwrap, wrap, type IDBPDatabase } from 'idb';
import { openDatabase } from '../../core/accountDb';
import { putInChunks } from '../../core/chunkedPuts';
import { ChangeListeners, type Listener } from '../../core/changeListeners';
import { ProjectRecord, type ProjectWire } from '../../core/projectRecord';
import { RunRecord, type RunEntryWire } from '../../core/runRecord';

export type AccountCache = IDBPDatabase;

const oldSharedDatabase = 'vaskor';
const runsLastSyncKey = 'runsLastSync';
// When the last run sync ended in success (ms since the epoch); the
// high-water mark above is the newest run's time, which can be much older.
const runsSyncedAtKey = 'runsSyncedAt';
export const projectsLastSyncKey = 'projectsLastSync';

const openings = new Map<string, Promise<AccountCache>>();
const runReads = new Map<string, Promise<RunRecord[]>>();
let oldSharedDatabaseDeleted = false;
const runListeners = new ChangeListeners();
const projectListeners = new ChangeListeners();

export function openCache(accountId: string): Promise<AccountCache> {
  if (!oldSharedDatabaseDeleted) {
    oldSharedDatabaseDeleted = true;
    indexedDB.deleteDatabase(oldSharedDatabase);
  }
  const existing = openings.get(accountId);
  if (existing !== undefined) return existing;
  const promise = openFresh(accountId);
  openings.set(accountId, promise);
  return promise;
}

function openFresh(accountId: string): Promise<AccountCache> {
  const forget = () => {
    if (openings.get(accountId) === promise) openings.delete(accountId);
    forgetRunReads(accountId);
  };
  const promise: Promise<AccountCache> = openDatabase(`vaskor.${accountId}`).then(
    (db) => {
      // Another page upgrading or deleting the database closes this handle;
      // the next access opens it again.
      db.addEventListener('versionchange', forget);
      return wrap(db) as AccountCache;
    },
    (error: unknown) => {
      forget();
      throw error;
    },
  );
  return promise;
}

// The rows are read in batches, each in a task of its own, so that a cache of
// many runs does not hold up the page's drawing while it is read.
const runsReadBatch = 5000;

// Callers that ask while a read of the account's runs is under way, and no
// change of the runs came in meanwhile, share that read: the frame and the
// page it shows read them at the same moment.
export function cachedRuns(accountId: string): Promise<RunRecord[]> {
  const pending = runReads.get(accountId);
  if (pending !== undefined) return pending;
  const read = readAllRuns(accountId).finally(() => {
    if (runReads.get(accountId) === read) runReads.delete(accountId);
  });
  runReads.set(accountId, read);
  return read;
}

async function readAllRuns(accountId: string): Promise<RunRecord[]> {
  const db = await openCache(accountId);
  const store = db.transaction('runs').store;
  const runs: RunRecord[] = [];
  let after: IDBValidKey | undefined;
  for (;;) {
    const range = after === undefined ? undefined : IDBKeyRange.lowerBound(after, true);
    const rows = (await store.getAll(range, runsReadBatch)) as RunEntryWire[];
    for (const row of rows) runs.push(new RunRecord(row));
    if (rows.length < runsReadBatch) return runs;
    after = rows[rows.length - 1].run_id;
  }
}

// A read that started before a change may miss it.
function forgetRunReads(accountId?: string): void {
  if (accountId === undefined) runReads.clear();
  else runReads.delete(accountId);
}

export async function storeRuns(accountId: string, rows: RunEntryWire[]): Promise<void> {
  await storeRunsAndCount(accountId, rows);
}

// The runs read again one at a time, per account, each with the update time
// of the row the cache then holds: a listing asked before such a read may
// arrive after it, and must not put an older row of the run back (a run that
// closed meanwhile would show as open again).
const rereadRuns = new Map<string, Map<string, number>>();

function updateMsOf(row: RunEntryWire): number | undefined {
  const ms = Date.parse(row.update_time ?? '');
  return Number.isNaN(ms) ? undefined : ms;
}

function olderThanReread(accountId: string, row: RunEntryWire): boolean {
  const reread = rereadRuns.get(accountId)?.get(row.run_id);
  const ms = updateMsOf(row);
  return reread !== undefined && ms !== undefined && ms < reread;
}

// Listeners, per account, told of each run whose row a read of the run alone
// writes, when it puts the row (inside its transaction, so before any later
// transaction of the store starts).
const rereadWriteListeners = new Map<string, Set<(runId: string) => void>>();

export function onRereadWritten(accountId: string, listener: (runId: string) => void): () => void {
  let listeners = rereadWriteListeners.get(accountId);
  if (listeners === undefined) rereadWriteListeners.set(accountId, (listeners = new Set()));
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
    if (listeners.size === 0) rereadWriteListeners.delete(accountId);
  };
}

function tellRereadWritten(accountId: string, runId: string): void {
  for (const listener of rereadWriteListeners.get(accountId) ?? []) listener(runId);
}

// Stores the row of a run read on its own, unless the cache holds a newer row
// of it (a listing asked after the read may have been stored first); answers
// the row the cache holds then.
export async function storeRereadRun(accountId: string, row: RunEntryWire): Promise<RunEntryWire> {
  const db = await openCache(accountId);
  const tx = db.transaction('runs', 'readwrite');
  const held = (await tx.store.get(row.run_id)) as RunEntryWire | undefined;
  const heldMs = held === undefined ? undefined : updateMsOf(held);
  const rowMs = updateMsOf(row);
  const kept =
    held !== undefined && heldMs !== undefined && rowMs !== undefined && heldMs > rowMs
      ? held
      : row;
  if (kept === row) {
    tellRereadWritten(accountId, row.run_id);
    await tx.store.put(row);
  }
  await tx.done;
  forgetRunReads(accountId);
  const keptMs = updateMsOf(kept);
  if (keptMs !== undefined) {
    let runs = rereadRuns.get(accountId);
    if (runs === undefined) rereadRuns.set(accountId, (runs = new Map()));
    runs.set(row.run_id, Math.max(keptMs, runs.get(row.run_id) ?? keptMs));
  }
  return kept;
}

// How often a long write tells that it is still getting on.
const runsWrittenPerProgress = 1000;

// How many rows are put at once: the next rows are put when the last of these
// is stored, in its success event, which keeps the transaction open (it would
// end in any task without a request pending) while the page gets to draw and
// answer input between them.
export const runsWrittenPerChunk = 500;

// Stores the rows like storeRuns and answers how many rows the store holds
// right after them (in the same transaction); nothing for no rows. A row older
// than the one a read of its run alone stored is left out. While the rows are
// written, `progress` is called every thousand rows; an abort of `signal`
// before the transaction ends aborts it, so nothing is stored. A row that
// cannot be put aborts the transaction too, and the call fails with its error.
export async function storeRunsAndCount(
  accountId: string,
  rows: RunEntryWire[],
  control?: { progress: () => void; signal: AbortSignal },
): Promise<number | undefined> {
  if (rows.length === 0) return undefined;
  const db = await openCache(accountId);
  control?.signal.throwIfAborted();
  const tx = db.transaction('runs', 'readwrite');
  const store = unwrap(tx.store);
  let count: IDBRequest<number> | undefined;
  const abort = () => tx.abort();
  control?.signal.addEventListener('abort', abort);
  const puts = putInChunks(
    unwrap(tx),
    rows,
    runsWrittenPerChunk,
    (row, i) => {
      if (olderThanReread(accountId, row)) return undefined;
      const request = store.put(row);
      if (control !== undefined && (i + 1) % runsWrittenPerProgress === 0)
        request.onsuccess = () => control.progress();
      return request;
    },
    {
      stop: () => control?.signal.aborted ?? false,
      end: () => {
        count = store.count();
      },
    },
  );
  try {
    await tx.done;
  } catch (error) {
    const failure = puts.failure();
    throw failure === undefined ? error : failure.error;
  } finally {
    control?.signal.removeEventListener('abort', abort);
  }
  forgetRunReads(accountId);
  return count?.result;
}

// Adds, in one transaction, the rows of runs the store does not hold yet and
// answers the ids added and, in their order, the rows of runs the store
// already held, which it leaves as they are. Any other failure of a row
// aborts the transaction, so that none of them is added.
export async function addNewRuns(
  accountId: string,
  rows: RunEntryWire[],
): Promise<{ added: string[]; held: RunEntryWire[] }> {
  const db = await openCache(accountId);
  const tx = db.transaction('runs', 'readwrite');
  const store = unwrap(tx.store);
  const held: RunEntryWire[] = [];
  try {
    for (const row of rows) {
      const request = store.add(row);
      request.onerror = (event) => {
        if (request.error?.name !== 'ConstraintError') return;
        // The run is held already: the transaction goes on without this row.
        event.preventDefault();
        event.stopPropagation();
        held.push(row);
      };
    }
  } catch (error) {
    tx.abort();
    await tx.done.catch(() => undefined);
    throw error;
  }
  await tx.done;
  forgetRunReads(accountId);
  // Only a failed request calls back: a listener on every request would add
  // a task of the page for each row.
  const failed = new Set(held);
  return { added: rows.filter((row) => !failed.has(row)).map((row) => row.run_id), held };
}

// Deletes runs in one transaction. Which runs is asked (`keys`) only once the
// transaction has started, so after every earlier transaction of the store
// ended: a read of a run alone that wrote meanwhile has told its listeners.
export async function deleteRunsOnceStarted(
  accountId: string,
  keys: () => Iterable<string>,
): Promise<void> {
  const db = await openCache(accountId);
  const tx = db.transaction('runs', 'readwrite');
  const store = unwrap(tx.store);
  store.count().onsuccess = () => {
    for (const key of keys()) store.delete(key);
  };
  await tx.done;
  forgetRunReads(accountId);
}

export async function countRuns(accountId: string): Promise<number> {
  const db = await openCache(accountId);
  return db.count('runs');
}

async function readMeta(accountId: string, key: string): Promise<number | undefined> {
  const db = await openCache(accountId);
  const row = (await db.get('meta', key)) as { key: string; value: number } | undefined;
  return row?.value;
}

export function readRunsLastSync(accountId: string): Promise<number | undefined> {
  return readMeta(accountId, runsLastSyncKey);
}

export async function writeRunsLastSync(accountId: string, ms: number): Promise<void> {
  const db = await openCache(accountId);
  await db.put('meta', { key: runsLastSyncKey, value: ms });
}

export function readRunsSyncedAt(accountId: string): Promise<number | undefined> {
  return readMeta(accountId, runsSyncedAtKey);
}

export async function writeRunsSyncedAt(accountId: string, ms: number): Promise<void> {
  const db = await openCache(accountId);
  await db.put('meta', { key: runsSyncedAtKey, value: ms });
}

// The latest update (or, without one, opening) time over `rows`, in
// milliseconds since the epoch.
export function newestOf(rows: RunEntryWire[]): number | undefined {
  let newest: number | undefined;
  for (const row of rows) {
    const ms = Date.parse(row.update_time ?? row.open_time ?? '');
    if (!Number.isNaN(ms) && (newest === undefined || ms > newest)) newest = ms;
  }
  return newest;
}

// The latest update (or opening) time over all cached runs.
export async function newestUpdateTime(accountId: string): Promise<number | undefined> {
  const db = await openCache(accountId);
  return newestOf((await db.getAll('runs')) as RunEntryWire[]);
}

export async function cachedProjects(accountId: string): Promise<ProjectRecord[]> {
  const db = await openCache(accountId);
  const rows = (await db.getAll('projects')) as ProjectWire[];
  return rows.map((row) => new ProjectRecord(row));
}

export function readProjectsLastSync(accountId: string): Promise<number | undefined> {
  return readMeta(accountId, projectsLastSyncKey);
}

export function onRunsChanged(listener: Listener): () => void {
  return runListeners.subscribe(listener);
}

export function notifyRunsChanged(): void {
  forgetRunReads();
  runListeners.notify();
}

export function onProjectsChanged(listener: Listener): () => void {
  return projectListeners.subscribe(listener);
}

export function notifyProjectsChanged(): void {
  projectListeners.notify();
}
