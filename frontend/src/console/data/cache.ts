// The console's access to the per-account cache of runs and projects: one
// open database per account for the whole page, and the notifications on
// which the pages read the cache again.
import { wrap, type IDBPDatabase } from 'idb';
import { openDatabase } from '../../core/accountDb';
import { ChangeListeners, type Listener } from '../../core/changeListeners';
import { ProjectRecord, type ProjectWire } from '../../core/projectRecord';
import { RunRecord, type RunEntryWire } from '../../core/runRecord';

export type AccountCache = IDBPDatabase;

const oldSharedDatabase = 'vaskor';
const runsLastSyncKey = 'runsLastSync';
export const projectsLastSyncKey = 'projectsLastSync';

const openings = new Map<string, Promise<AccountCache>>();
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

export async function cachedRuns(accountId: string): Promise<RunRecord[]> {
  const db = await openCache(accountId);
  const rows = (await db.getAll('runs')) as RunEntryWire[];
  return rows.map((row) => new RunRecord(row));
}

export async function storeRuns(accountId: string, rows: RunEntryWire[]): Promise<void> {
  await storeRunsAndCount(accountId, rows);
}

// Stores the rows like storeRuns and answers how many rows the store holds
// right after them (in the same transaction); nothing for no rows.
export async function storeRunsAndCount(
  accountId: string,
  rows: RunEntryWire[],
): Promise<number | undefined> {
  if (rows.length === 0) return undefined;
  const db = await openCache(accountId);
  const tx = db.transaction('runs', 'readwrite');
  for (const row of rows) void tx.store.put(row);
  const count = tx.store.count();
  await tx.done;
  return count;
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
  runListeners.notify();
}

export function onProjectsChanged(listener: Listener): () => void {
  return projectListeners.subscribe(listener);
}

export function notifyProjectsChanged(): void {
  projectListeners.notify();
}
