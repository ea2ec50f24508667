// The database of the account the page opens at its start, and the read of
// its cached runs, asked for as soon as the page knows that account: the
// model list is built from that read, which then waits neither for the page
// to be drawn, nor for the sign-in to reach the shell, nor for the account id.
import { openDatabase } from '../../core/accountDb';
import { CredentialStore } from '../../core/credentialStore';
import { activeAccountId, readPreferredView } from '../../core/interfaceSwitch';
import type { RunEntryWire } from '../../core/runRecord';
import { readCachedRuns } from './cachedRuns';

export interface EarlyOpening {
  dbKey: string;
  db: Promise<IDBDatabase>;
  runs: Promise<RunEntryWire[]>;
}

let begun: EarlyOpening | undefined;

// Opens the database `dbKey` and reads its runs, unless that has begun.
export function beginOpening(dbKey: string): void {
  if (begun?.dbKey === dbKey) return;
  dropOpening();
  const db = openDatabase(dbKey);
  const runs = db.then(readCachedRuns);
  // Whoever takes the opening hears of a failure.
  runs.catch(() => {});
  begun = { dbKey, db, runs };
}

// Begins the opening of the account handed to this page (by the other
// interface, or left active before a reload), leaving the page to take that
// account as it starts; nothing when the page goes on to the console or has
// no saved sign-in for it. A store that cannot be read is the page's to
// report when it loads it.
export function beginHandedOverOpening(): void {
  if (readPreferredView() !== undefined) return;
  const id = activeAccountId();
  if (id === undefined) return;
  let set;
  try {
    set = CredentialStore.load().credlist[id];
  } catch {
    return;
  }
  if (set) beginOpening(set.dbKey);
}

// The opening begun for `dbKey`, once; none when none was begun for it.
export function takeOpening(dbKey: string): EarlyOpening | undefined {
  if (begun?.dbKey !== dbKey) return undefined;
  const opening = begun;
  begun = undefined;
  return opening;
}

// An opening that no session took closes its database.
function dropOpening(): void {
  const opening = begun;
  begun = undefined;
  opening?.db.then((db) => db.close()).catch(() => {});
}
