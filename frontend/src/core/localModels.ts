// Local copies of simulations: for each CHID the directory on this computer
// that holds it, and the progress read from its .out file. The rows are
// backed up to localReps.json, shared by every account.
import type { DesktopAdapter } from './desktopAdapter';
import { ChangeListeners } from './changeListeners';
import { checkedChid, chidError } from './chid';
import { checkFdsInputFile } from './fdsInputChecks';
import { requestResult, transactionDone } from './idbPromises';
import { joinPath } from './paths';
import { RunProgress } from './runProgress';

export interface LocalModel {
  chid: string;
  dir: string;
  progress?: RunProgress;
}

export type LocalModelResult = { ok: true; model: LocalModel } | { ok: false; errors: string[] };

type Host = DesktopAdapter;

interface StoredRow {
  chid: string;
  dir?: string;
  path?: string;
  progress?: unknown;
}

export const localRepsFile = 'localReps.json';

const localModelListeners = new ChangeListeners();

export function onLocalModelsChanged(listener: () => void): () => void {
  return localModelListeners.subscribe(listener);
}

function rowDir(row: StoredRow): string | undefined {
  if (row.dir) return row.dir;
  if (row.path) return row.path;
  return undefined;
}

// Rows of older versions carry `path`; a row without a directory or with a
// CHID that cannot name files is left out, and progress that no longer reads
// is dropped.
export function normaliseLocalRow(row: StoredRow | undefined): LocalModel | undefined {
  if (!row) return undefined;
  const dir = rowDir(row);
  if (dir === undefined) return undefined;
  const invalid = chidError(row.chid);
  if (invalid !== undefined) {
    console.warn(`leaving out a local model whose CHID is not valid: ${invalid}`);
    return undefined;
  }
  const model: LocalModel = { chid: row.chid, dir };
  if (row.progress !== undefined && row.progress !== null) {
    try {
      model.progress = new RunProgress(
        row.progress as ConstructorParameters<typeof RunProgress>[0],
      );
    } catch {
      // unreadable progress is read again from the model's files
    }
  }
  return model;
}

export function localModelPaths(model: { chid: string; dir: string }) {
  const chid = checkedChid(model.chid);
  const path = (suffix: string) => joinPath(model.dir, chid + suffix);
  return {
    input: path('.fds'),
    out: path('.out'),
    err: path('.err'),
    hrr: path('_hrr.csv'),
    smv: path('.smv'),
  };
}

export async function listLocalModels(db: IDBDatabase): Promise<LocalModel[]> {
  const rows = await requestResult(
    db.transaction('local', 'readonly').objectStore('local').getAll() as IDBRequest<StoredRow[]>,
  );
  const models = rows.map(normaliseLocalRow).filter((m): m is LocalModel => m !== undefined);
  return models.sort((a, b) => a.chid.localeCompare(b.chid));
}

export async function getLocalModel(
  db: IDBDatabase,
  chid: string,
): Promise<LocalModel | undefined> {
  const store = db.transaction('local', 'readonly').objectStore('local');
  return normaliseLocalRow(
    await requestResult(store.get(chid) as IDBRequest<StoredRow | undefined>),
  );
}

type RepsChange = (reps: Record<string, string>) => void;

// The only reader and writer of localReps.json; a failure is logged and
// never reaches the caller.
export async function backupLocalModels(
  db: IDBDatabase,
  host: Host,
  change: RepsChange,
): Promise<void> {
  try {
    let reps: Record<string, string> = {};
    const text = await host.readAppDataFile(localRepsFile);
    if (text !== undefined) {
      try {
        const parsed: unknown = JSON.parse(text);
        if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed)) {
          throw new TypeError('not an object');
        }
        reps = parsed as Record<string, string>;
      } catch {
        console.warn(`${localRepsFile} could not be read; replacing it`);
      }
    }
    for (const model of await listLocalModels(db)) reps[model.chid] = model.dir;
    change(reps);
    await host.writeAppDataFile(localRepsFile, JSON.stringify(reps, null, 2));
  } catch (error) {
    console.error(`could not back up local models to ${localRepsFile}`, error);
  }
}

export async function refreshLocalProgress(
  db: IDBDatabase,
  host: Host,
  model: LocalModel,
): Promise<LocalModel> {
  let data;
  try {
    data = await host.readLocalProgress(localModelPaths(model).out);
  } catch (error) {
    console.warn(`could not read the progress of ${model.chid}`, error);
  }
  const progress = RunProgress.fromRunData(data);
  if (!progress) return model;
  const transaction = db.transaction('local', 'readwrite');
  const store = transaction.objectStore('local');
  const done = transactionDone(transaction);
  const current = normaliseLocalRow(
    await requestResult(store.get(model.chid) as IDBRequest<StoredRow | undefined>),
  );
  // A row forgotten or moved meanwhile is not brought back.
  if (current && current.dir === model.dir) {
    store.put({ chid: model.chid, dir: model.dir, progress });
  }
  await done;
  localModelListeners.notify();
  return { ...model, progress };
}

export async function putLocalModel(
  db: IDBDatabase,
  host: Host,
  chid: string,
  dir: string,
): Promise<LocalModel> {
  checkedChid(chid);
  const transaction = db.transaction('local', 'readwrite');
  transaction.objectStore('local').put({ chid, dir });
  await transactionDone(transaction);
  await backupLocalModels(db, host, (reps) => {
    reps[chid] = dir;
  });
  localModelListeners.notify();
  return refreshLocalProgress(db, host, { chid, dir });
}

export async function forgetLocalModel(db: IDBDatabase, host: Host, chid: string): Promise<void> {
  const transaction = db.transaction('local', 'readwrite');
  transaction.objectStore('local').delete(chid);
  await transactionDone(transaction);
  await backupLocalModels(db, host, (reps) => {
    delete reps[chid];
  });
  localModelListeners.notify();
}

export async function refreshAllLocalProgress(db: IDBDatabase, host: Host): Promise<LocalModel[]> {
  const models = await listLocalModels(db);
  return Promise.all(models.map((model) => refreshLocalProgress(db, host, model)));
}

export async function addLocalModelFromFile(
  db: IDBDatabase,
  host: Host,
  path: string,
): Promise<LocalModelResult> {
  const text = await host.readTextFile(path);
  if (text === undefined) return { ok: false, errors: [`${path} could not be read.`] };
  const check = checkFdsInputFile(path, text);
  if (!check.ok) return { ok: false, errors: check.errors };
  return { ok: true, model: await putLocalModel(db, host, check.chid, check.dir) };
}

export async function chooseLocalModel(
  db: IDBDatabase,
  host: Host,
): Promise<LocalModelResult | undefined> {
  const path = await host.pickFile({
    title: 'Add a local model',
    filters: [{ name: 'FDS input file', extensions: ['fds'] }],
  });
  if (path === undefined) return undefined;
  return addLocalModelFromFile(db, host, path);
}

export async function openLocalInSmokeview(host: Host, model: LocalModel): Promise<void> {
  await host.openSmokeview(model.dir, `${checkedChid(model.chid)}.smv`);
}
