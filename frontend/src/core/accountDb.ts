// The per-account browser database: cached runs and projects, the classic
// file cache and deprecation marks, and the local-model store.
import { wrap, type IDBPDatabase } from 'idb';

// 12: the runs store lost its indexes. No reader looks runs up by them, and
// they made every write of runs (a first sync writes every run of the
// organisation) about a third slower.
export const accountDbVersion = 12;

interface StoreLayout {
  name: string;
  keyPath: string;
  indexes: string[];
}

const runsStore: StoreLayout = {
  name: 'runs',
  keyPath: 'run_id',
  indexes: [],
};

// The indexes the runs store had up to version 11.
const droppedRunsIndexes = ['run_id', 'chid', 'project_number', 'username', 'open_time'];

const otherStores: StoreLayout[] = [
  { name: 'projects', keyPath: 'id', indexes: ['number'] },
  { name: 'meta', keyPath: 'key', indexes: [] },
  { name: 'local', keyPath: 'chid', indexes: ['chid'] },
  { name: 'files', keyPath: 'file_id', indexes: ['file_id', 'run_id', 'chid', 'file_type'] },
  { name: 'chids', keyPath: 'chid', indexes: ['chid'] },
];

function createIndexes(store: IDBObjectStore, indexes: string[]): void {
  for (const index of indexes) {
    if (!store.indexNames.contains(index)) store.createIndex(index, index, { unique: false });
  }
}

// Creates whatever a database of an older version (or none) lacks and takes
// the old indexes off `runs` (its rows stay). Stores other than `runs` that
// exist already are left exactly as they are.
export function upgradeDatabase(db: IDBDatabase, transaction: IDBTransaction): void {
  const runs = db.objectStoreNames.contains(runsStore.name)
    ? transaction.objectStore(runsStore.name)
    : db.createObjectStore(runsStore.name, { keyPath: runsStore.keyPath });
  for (const index of droppedRunsIndexes) {
    if (runs.indexNames.contains(index)) runs.deleteIndex(index);
  }
  createIndexes(runs, runsStore.indexes);
  for (const layout of otherStores) {
    if (db.objectStoreNames.contains(layout.name)) continue;
    createIndexes(db.createObjectStore(layout.name, { keyPath: layout.keyPath }), layout.indexes);
  }
}

export function openDatabase(name: string): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(name, accountDbVersion);
    request.addEventListener('upgradeneeded', () => {
      upgradeDatabase(request.result, request.transaction!);
    });
    request.addEventListener('success', () => {
      const db = request.result;
      // Another page upgrading the database must not wait for this one.
      db.addEventListener('versionchange', () => db.close());
      resolve(db);
    });
    request.addEventListener('error', () => reject(request.error));
  });
}

export async function openAccountDatabase(name: string): Promise<IDBPDatabase> {
  return wrap(await openDatabase(name)) as IDBPDatabase;
}
