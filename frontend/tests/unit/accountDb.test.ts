import { afterEach, describe, expect, it, vi } from 'vitest';
import { openAccountDatabase, openDatabase } from '../../src/core/accountDb';
import { requestResult, transactionDone } from '../../src/core/idbPromises';
import {
  addLocalModelFromFile,
  chooseLocalModel,
  forgetLocalModel,
  getLocalModel,
  listLocalModels,
  localModelPaths,
  onLocalModelsChanged,
  putLocalModel,
  openLocalInSmokeview,
  refreshAllLocalProgress,
  refreshLocalProgress,
} from '../../src/core/localModels';
import type { OutFileInfo } from '../../src/core/runProgress';
import { fakeHost, outData } from '../support/fakeHost';

let counter = 0;
const freshName = () => `vaskor.test${++counter}`;
const opened: IDBDatabase[] = [];

async function open(name = freshName()) {
  const db = await openDatabase(name);
  opened.push(db);
  return db;
}

afterEach(() => {
  for (const db of opened.splice(0)) db.close();
  vi.restoreAllMocks();
});

function openOld(name: string, version: number, upgrade: (db: IDBDatabase) => void): Promise<void> {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(name, version);
    request.onupgradeneeded = () => upgrade(request.result);
    request.onsuccess = () => {
      request.result.close();
      resolve();
    };
    request.onerror = () => reject(request.error);
  });
}

async function putRows(db: IDBDatabase, rows: object[]) {
  const tx = db.transaction('local', 'readwrite');
  for (const row of rows) tx.objectStore('local').put(row);
  await transactionDone(tx);
}

async function rawRow(db: IDBDatabase, chid: string) {
  return requestResult(db.transaction('local').objectStore('local').get(chid));
}

describe('openDatabase', () => {
  it('creates every store with its indexes at version 12', async () => {
    const db = await open();
    expect(db.version).toBe(12);
    expect([...db.objectStoreNames].sort()).toEqual([
      'chids',
      'files',
      'local',
      'meta',
      'projects',
      'runs',
    ]);
    const tx = db.transaction(['runs', 'files', 'projects', 'local', 'chids', 'meta']);
    expect(tx.objectStore('runs').keyPath).toBe('run_id');
    expect([...tx.objectStore('runs').indexNames]).toEqual([]);
    expect([...tx.objectStore('files').indexNames].sort()).toEqual([
      'chid',
      'file_id',
      'file_type',
      'run_id',
    ]);
    expect([...tx.objectStore('projects').indexNames]).toEqual(['number']);
    expect(tx.objectStore('meta').keyPath).toBe('key');
    expect(tx.objectStore('local').keyPath).toBe('chid');
  });

  it('upgrades an older database: adds missing stores, takes the indexes off runs, keeps the others as they were', async () => {
    const name = freshName();
    await openOld(name, 5, (db) => {
      const runs = db.createObjectStore('runs', { keyPath: 'run_id' });
      runs.createIndex('chid', 'chid');
      const projects = db.createObjectStore('projects', { keyPath: 'number' });
      projects.put({ number: '7', title: 'kept' });
      db.createObjectStore('local', { keyPath: 'chid' }).put({ chid: 'room', path: '/m' });
    });
    const db = await open(name);
    const tx = db.transaction(['runs', 'projects', 'local']);
    expect([...tx.objectStore('runs').indexNames]).toEqual([]);
    // an existing store other than runs is left exactly as it is
    expect(tx.objectStore('projects').keyPath).toBe('number');
    expect([...tx.objectStore('projects').indexNames]).toEqual([]);
    expect([...tx.objectStore('local').indexNames]).toEqual([]);
    expect(await requestResult(tx.objectStore('projects').get('7'))).toEqual({
      number: '7',
      title: 'kept',
    });
    expect([...db.objectStoreNames]).toContain('chids');
    expect(await listLocalModels(db)).toEqual([{ chid: 'room', dir: '/m' }]);
  });

  it('upgrades a database of version 11: the runs keep their rows and lose their five indexes', async () => {
    const name = freshName();
    const row = { run_id: 'r1', sim_id: { account_id: 'a', chid: 'room' }, username: 'alice' };
    await openOld(name, 11, (db) => {
      const runs = db.createObjectStore('runs', { keyPath: 'run_id' });
      for (const index of ['run_id', 'chid', 'project_number', 'username', 'open_time'])
        runs.createIndex(index, index, { unique: false });
      runs.put(row);
      const files = db.createObjectStore('files', { keyPath: 'file_id' });
      files.createIndex('run_id', 'run_id', { unique: false });
    });
    const db = await open(name);
    expect(db.version).toBe(12);
    const tx = db.transaction(['runs', 'files']);
    expect([...tx.objectStore('runs').indexNames]).toEqual([]);
    expect(await requestResult(tx.objectStore('runs').getAll())).toEqual([row]);
    expect([...tx.objectStore('files').indexNames]).toEqual(['run_id']);
  });

  it('closes itself when another page asks for a newer version', async () => {
    const name = freshName();
    await open(name);
    await expect(openOld(name, 13, () => {})).resolves.toBeUndefined();
  });

  it('is also offered through the idb wrapper', async () => {
    const name = freshName();
    const db = await openAccountDatabase(name);
    await db.put('local', { chid: 'a', dir: '/a' });
    expect(await db.get('local', 'a')).toEqual({ chid: 'a', dir: '/a' });
    db.close();
  });
});

describe('local models', () => {
  it('normalises stored rows: path for a missing or empty dir, rows without either skipped, sorted by CHID', async () => {
    const db = await open();
    await putRows(db, [
      { chid: 'zeta', dir: '/z' },
      { chid: 'alpha', path: 'C:\\old\\alpha' },
      { chid: 'beta', dir: '', path: '/b' },
      { chid: 'gone' },
      { chid: 'Gamma', dir: '/g', progress: { sim: { start_time: 0 } } },
    ]);
    expect(await listLocalModels(db)).toEqual([
      { chid: 'alpha', dir: 'C:\\old\\alpha' },
      { chid: 'beta', dir: '/b' },
      { chid: 'Gamma', dir: '/g' },
      { chid: 'zeta', dir: '/z' },
    ]);
    expect(await getLocalModel(db, 'gone')).toBeUndefined();
  });

  it('names the model files in its directory', () => {
    expect(localModelPaths({ chid: 'room', dir: 'C:\\m' })).toEqual({
      input: 'C:\\m\\room.fds',
      out: 'C:\\m\\room.out',
      err: 'C:\\m\\room.err',
      hrr: 'C:\\m\\room_hrr.csv',
      smv: 'C:\\m\\room.smv',
    });
  });

  it('records a directory with its progress; a new directory drops the progress until read again', async () => {
    const db = await open();
    const { host, progress } = fakeHost();
    progress.set('/a/room.out', outData(20));
    const first = await putLocalModel(db, host, 'room', '/a');
    expect(first.progress?.sim.last_time).toBe(20);
    expect((await getLocalModel(db, 'room'))?.progress?.sim.last_time).toBe(20);
    await putLocalModel(db, host, 'room', '/b');
    expect(await rawRow(db, 'room')).toEqual({ chid: 'room', dir: '/b' });
  });

  it('leaves the model alone when its .out file cannot be read', async () => {
    const db = await open();
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const { host } = fakeHost({ readLocalProgress: vi.fn().mockRejectedValue('no such file') });
    await putRows(db, [{ chid: 'room', dir: '/a', path: 'old' }]);
    const listener = vi.fn();
    const unsubscribe = onLocalModelsChanged(listener);
    const model = await refreshLocalProgress(db, host, { chid: 'room', dir: '/a' });
    unsubscribe();
    expect(model).toEqual({ chid: 'room', dir: '/a' });
    expect(await rawRow(db, 'room')).toEqual({ chid: 'room', dir: '/a', path: 'old' });
    expect(listener).not.toHaveBeenCalled();
    expect(warn).toHaveBeenCalledWith('could not read the progress of room', 'no such file');
  });

  it('does not bring back a row moved while its progress was being read', async () => {
    const db = await open();
    let release!: () => void;
    const { host } = fakeHost({
      readLocalProgress: vi.fn(
        () =>
          new Promise<OutFileInfo | undefined>((resolve) => (release = () => resolve(outData(50)))),
      ),
    });
    await putRows(db, [{ chid: 'room', dir: '/a' }]);
    const refreshing = refreshLocalProgress(db, host, { chid: 'room', dir: '/a' });
    await vi.waitFor(() => expect(release).toBeDefined());
    await putRows(db, [{ chid: 'room', dir: '/moved' }]);
    release();
    const model = await refreshing;
    expect(model.progress?.sim.last_time).toBe(50);
    expect(await rawRow(db, 'room')).toEqual({ chid: 'room', dir: '/moved' });
  });

  it('adds a model from its input file, or says why not', async () => {
    const db = await open();
    const { host, files } = fakeHost();
    files.set('/m/room.fds', "&HEAD CHID='room' /");
    files.set('/m/hall.fds', "&HEAD CHID='room' /");
    expect(await addLocalModelFromFile(db, host, '/m/room.fds')).toEqual({
      ok: true,
      model: { chid: 'room', dir: '/m' },
    });
    expect(await addLocalModelFromFile(db, host, '/m/missing.fds')).toEqual({
      ok: false,
      errors: ['/m/missing.fds could not be read.'],
    });
    expect(await addLocalModelFromFile(db, host, '/m/hall.fds')).toEqual({
      ok: false,
      errors: ['The file name does not match the CHID (room).'],
    });
    expect((await listLocalModels(db)).map((m) => m.chid)).toEqual(['room']);
  });
});

describe('choosing and opening local models', () => {
  it('offers .fds files and adds the chosen one; a cancelled dialog adds nothing', async () => {
    const db = await open();
    const { host, files } = fakeHost();
    expect(await chooseLocalModel(db, host)).toBeUndefined();
    expect(host.pickFile).toHaveBeenCalledWith({
      title: 'Add a local model',
      filters: [{ name: 'FDS input file', extensions: ['fds'] }],
    });
    files.set('C:\\m\\hall.fds', "&HEAD CHID='hall' /");
    host.pickFile = vi.fn(async () => 'C:\\m\\hall.fds');
    expect(await chooseLocalModel(db, host)).toEqual({
      ok: true,
      model: { chid: 'hall', dir: 'C:\\m' },
    });
    await openLocalInSmokeview(host, { chid: 'hall', dir: 'C:\\m' });
    expect(host.openSmokeview).toHaveBeenCalledWith('C:\\m', 'hall.smv');
  });

  it('refreshes the progress of every model', async () => {
    const db = await open();
    const { host, progress } = fakeHost();
    await putRows(db, [
      { chid: 'a', dir: '/a' },
      { chid: 'b', dir: '/b' },
    ]);
    progress.set('/b/b.out', outData(40));
    const models = await refreshAllLocalProgress(db, host);
    expect(models.map((m) => [m.chid, m.progress?.sim.last_time])).toEqual([
      ['a', undefined],
      ['b', 40],
    ]);
  });
});

describe('localReps.json backup', () => {
  const reps = (appData: Map<string, string>) => JSON.parse(appData.get('localReps.json')!);

  it('is created with two-space indentation when missing', async () => {
    const db = await open();
    const { host, appData } = fakeHost();
    await putLocalModel(db, host, 'room', '/a');
    expect(appData.get('localReps.json')).toBe('{\n  "room": "/a"\n}');
  });

  it('keeps entries of other accounts, and replaces a file that is not JSON with the current rows', async () => {
    const db = await open();
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const { host, appData } = fakeHost();
    appData.set('localReps.json', JSON.stringify({ other: '/o' }));
    await putLocalModel(db, host, 'room', '/a');
    expect(reps(appData)).toEqual({ other: '/o', room: '/a' });
    appData.set('localReps.json', '{not json');
    await putLocalModel(db, host, 'hall', '/h');
    expect(reps(appData)).toEqual({ room: '/a', hall: '/h' });
    expect(warn).toHaveBeenCalledWith('localReps.json could not be read; replacing it');
  });

  it.each(['null', '[["other", "/o"]]', '"/o"'])(
    'replaces %j, which holds no map of CHIDs, with the current rows',
    async (text) => {
      const db = await open();
      const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
      const { host, appData } = fakeHost();
      appData.set('localReps.json', text);
      await putLocalModel(db, host, 'room', '/a');
      expect(appData.get('localReps.json')).toBe('{\n  "room": "/a"\n}');
      expect(warn).toHaveBeenCalledWith('localReps.json could not be read; replacing it');
    },
  );

  it('loses a forgotten CHID until another account that holds it backs up again', async () => {
    const first = await open();
    const second = await open();
    const { host, appData } = fakeHost();
    await putLocalModel(first, host, 'room', '/a');
    await putLocalModel(second, host, 'room', '/a');
    await forgetLocalModel(first, host, 'room');
    expect(reps(appData)).toEqual({});
    expect(await getLocalModel(first, 'room')).toBeUndefined();
    await putLocalModel(second, host, 'hall', '/h');
    expect(reps(appData)).toEqual({ room: '/a', hall: '/h' });
  });

  it('never fails the change it follows', async () => {
    const db = await open();
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { host } = fakeHost({
      writeAppDataFile: vi.fn().mockRejectedValue(new Error('disk full')),
    });
    await expect(putLocalModel(db, host, 'room', '/a')).resolves.toEqual({
      chid: 'room',
      dir: '/a',
    });
    expect(await getLocalModel(db, 'room')).toEqual({ chid: 'room', dir: '/a' });
    expect(error).toHaveBeenCalledWith(
      'could not back up local models to localReps.json',
      expect.any(Error),
    );
  });
});
