// The read of every run the account database caches. It stands apart from
// the model layer so that the page's start can make it before the rest of
// the page is loaded.
import { requestResult } from '../../core/idbPromises';
import type { RunEntryWire } from '../../core/runRecord';

// Every cached run of the account, as the database holds them.
export function readCachedRuns(db: IDBDatabase): Promise<RunEntryWire[]> {
  const store = db.transaction('runs', 'readonly').objectStore('runs');
  return requestResult(store.getAll() as IDBRequest<RunEntryWire[]>);
}
