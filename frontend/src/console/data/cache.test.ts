import { afterEach, describe, expect, it, vi } from 'vitest';
import type { RunEntryWire } from '../../core/runRecord';
import { freshAccountId, wireRun } from '../../../tests/support/fakeRunService';
import { runsWrittenPerChunk } from './cache';

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

// Each test takes the cache module afresh: the page keeps its state (opened
// databases, the deletion flag) for as long as it lives.
async function freshCache() {
  vi.resetModules();
  return import('./cache');
}

const done = <T>(request: IDBRequest<T> | IDBOpenDBRequest) =>
  new Promise<void>((resolve, reject) => {
    request.addEventListener('success', () => resolve());
    request.addEventListener('error', () => reject(request.error));
  });

describe('openCache', () => {
  it('deletes the old shared database once and opens each account once for concurrent callers', async () => {
    const cache = await freshCache();
    const open = vi.spyOn(indexedDB, 'open');
    const remove = vi.spyOn(indexedDB, 'deleteDatabase');
    const [a, b] = [freshAccountId(), freshAccountId()];
    const first = [cache.openCache(a), cache.openCache(a), cache.openCache(b)];
    expect(first[0]).toBe(first[1]);
    const [dbA, againA, dbB] = await Promise.all(first);
    expect(dbA).toBe(againA);
    expect(await cache.openCache(a)).toBe(dbA);
    expect(dbA.name).toBe(`vaskor.${a}`);
    expect(dbB.name).toBe(`vaskor.${b}`);
    expect(dbA.version).toBe(12);
    expect(open.mock.calls).toEqual([
      [`vaskor.${a}`, 12],
      [`vaskor.${b}`, 12],
    ]);
    expect(remove.mock.calls).toEqual([['vaskor']]);
  });

  it('opens the database again after another page asked for it to be closed', async () => {
    const cache = await freshCache();
    const account = freshAccountId();
    const db = await cache.openCache(account);
    await cache.storeRuns(account, [wireRun(account, 'r1', Date.parse('2026-01-01T00:00:00Z'))]);
    // Deleting it from elsewhere sends the open connection a versionchange.
    await done(indexedDB.deleteDatabase(`vaskor.${account}`));
    const reopened = await cache.openCache(account);
    expect(reopened).not.toBe(db);
    expect(await cache.cachedRuns(account)).toEqual([]);
  });

  it('passes a failed opening to its callers and tries again at the next call', async () => {
    const cache = await freshCache();
    const account = freshAccountId();
    // A newer version of the database makes the opening at version 12 fail.
    const newer = indexedDB.open(`vaskor.${account}`, 13);
    await done(newer);
    newer.result.close();
    const failing = [cache.openCache(account), cache.openCache(account)];
    for (const opening of failing)
      await expect(opening).rejects.toHaveProperty('name', 'VersionError');
    await done(indexedDB.deleteDatabase(`vaskor.${account}`));
    const db = await cache.openCache(account);
    expect(db.objectStoreNames.contains('runs')).toBe(true);
  });
});

describe('cached runs', () => {
  const iso = (text: string) => new Date(text).toISOString();

  it.each([
    ['no runs', [], undefined],
    [
      'update times before open times',
      [
        { update_time: iso('2026-05-01T00:00:00Z'), open_time: iso('2026-01-01T00:00:00Z') },
        { update_time: iso('2026-03-01T00:00:00Z'), open_time: iso('2026-02-01T00:00:00Z') },
      ],
      Date.parse('2026-05-01T00:00:00Z'),
    ],
    [
      'the open time of a run without an update time',
      [
        { update_time: null, open_time: iso('2026-07-01T00:00:00Z') },
        { update_time: iso('2026-06-01T00:00:00Z'), open_time: iso('2026-01-01T00:00:00Z') },
      ],
      Date.parse('2026-07-01T00:00:00Z'),
    ],
  ])('newestUpdateTime over %s', async (_name, times, expected) => {
    const cache = await import('./cache');
    const account = freshAccountId();
    await cache.storeRuns(
      account,
      times.map((time, i) => ({ ...wireRun(account, `r${i}`, 0), ...time })),
    );
    expect(await cache.newestUpdateTime(account)).toBe(expected);
  });

  it('storeRuns of no rows opens no transaction', async () => {
    const cache = await import('./cache');
    const account = freshAccountId();
    const db = await cache.openCache(account);
    const transaction = vi.spyOn(db, 'transaction');
    await cache.storeRuns(account, []);
    expect(transaction).not.toHaveBeenCalled();
  });

  it('keeps the high-water mark in the meta store', async () => {
    const cache = await import('./cache');
    const account = freshAccountId();
    expect(await cache.readRunsLastSync(account)).toBeUndefined();
    await cache.writeRunsLastSync(account, 1765000000123);
    expect(await cache.readRunsLastSync(account)).toBe(1765000000123);
    const db = await cache.openCache(account);
    expect(await db.get('meta', 'runsLastSync')).toEqual({
      key: 'runsLastSync',
      value: 1765000000123,
    });
  });

  it('gives callers that ask at once one read, and reads again after the runs changed', async () => {
    const cache = await freshCache();
    const account = freshAccountId();
    await cache.storeRuns(account, [wireRun(account, 'r1', 1765000000000)]);
    const getAll = vi.spyOn(IDBObjectStore.prototype, 'getAll');
    const [frame, page] = await Promise.all([cache.cachedRuns(account), cache.cachedRuns(account)]);
    expect(frame.map((run) => run.runId)).toEqual(['r1']);
    expect(page).toBe(frame);
    expect(getAll).toHaveBeenCalledTimes(1);

    // A read under way when rows are stored does not answer later callers.
    const before = cache.cachedRuns(account);
    await cache.storeRuns(account, [wireRun(account, 'r2', 1765000000000)]);
    const after = cache.cachedRuns(account);
    expect(after).not.toBe(before);
    expect((await after).map((run) => run.runId)).toEqual(['r1', 'r2']);
    const notified = cache.cachedRuns(account);
    cache.notifyRunsChanged();
    expect(cache.cachedRuns(account)).not.toBe(notified);
  });

  it('reads every run in store order however many there are', async () => {
    const cache = await import('./cache');
    const account = freshAccountId();
    const ids = Array.from({ length: 12001 }, (_, i) => `r${String(i).padStart(5, '0')}`);
    await cache.storeRuns(
      account,
      [...ids].reverse().map((id) => wireRun(account, id, 1765000000000)),
    );
    expect((await cache.cachedRuns(account)).map((run) => run.runId)).toEqual(ids);
  });

  it('tells its progress while it writes many rows, and stores nothing once abandoned', async () => {
    const cache = await import('./cache');
    const account = freshAccountId();
    const rows = Array.from({ length: 2500 }, (_, i) => wireRun(account, `r${i}`, 1765000000000));
    const progress = vi.fn();
    const control = { progress, signal: new AbortController().signal };
    expect(await cache.storeRunsAndCount(account, rows, control)).toBe(2500);
    expect(progress).toHaveBeenCalledTimes(2);

    const other = freshAccountId();
    const abandon = new AbortController();
    const abandoning = {
      progress: () => abandon.abort(new Error('abandoned')),
      signal: abandon.signal,
    };
    await expect(cache.storeRunsAndCount(other, rows, abandoning)).rejects.toThrow();
    expect(await cache.cachedRuns(other)).toEqual([]);
  });

  // Rows past the first chunk are put from a callback of the chunk before, in
  // the same transaction: a row that cannot be put, in whichever chunk, leaves
  // the store as it was and fails the write with that row's error. Timers are
  // held: a transaction ends in the first task without a pending request, which
  // comes before a timer's task in a browser, so the write must not wait on one.
  it.each([
    ['in the first chunk', 3],
    ['in a later chunk', 2 * runsWrittenPerChunk + 3],
    ['last', 3 * runsWrittenPerChunk],
  ])(
    'writes many rows in one transaction, and a row %s that cannot be put stores none',
    async (_, bad) => {
      vi.useFakeTimers({ toFake: ['setTimeout', 'setInterval'] });
      const cache = await import('./cache');
      const account = freshAccountId();
      const rows = Array.from({ length: 3 * runsWrittenPerChunk + 1 }, (_, i) =>
        wireRun(account, `r${String(i).padStart(5, '0')}`, 1765000000000 + i),
      );
      await cache.storeRuns(account, [wireRun(account, 'r00000', 1700000000000)]);
      const keyless: Partial<RunEntryWire> = { ...rows[bad] };
      delete keyless.run_id;
      const failing = rows.map((row, i) => (i === bad ? (keyless as RunEntryWire) : row));
      await expect(cache.storeRunsAndCount(account, failing)).rejects.toThrow(
        expect.objectContaining({ name: 'DataError' }),
      );
      const kept = await cache.cachedRuns(account);
      expect(kept.map((run) => [run.runId, run.updateTime?.getTime()])).toEqual([
        ['r00000', 1700000000000],
      ]);

      expect(await cache.storeRunsAndCount(account, rows)).toBe(rows.length);
      const stored = await cache.cachedRuns(account);
      expect(stored.map((run) => run.runId)).toEqual(rows.map((row) => row.run_id));
    },
  );

  it('adds the rows of runs it does not hold, leaves the others and answers them in order', async () => {
    const cache = await import('./cache');
    const account = freshAccountId();
    const row = (id: string, ms: number) => wireRun(account, id, ms);
    await cache.storeRuns(account, [row('r1', 1000), row('r3', 3000)]);
    const { added, held } = await cache.addNewRuns(account, [
      row('r1', 1100),
      row('r2', 2000),
      row('r3', 3100),
      row('r1', 1200),
      row('r4', 4000),
    ]);
    expect(added).toEqual(['r2', 'r4']);
    expect(held).toEqual([row('r1', 1100), row('r3', 3100), row('r1', 1200)]);
    const stored = await cache.cachedRuns(account);
    expect(stored.map((run) => [run.runId, run.updateTime?.getTime()])).toEqual([
      ['r1', 1000],
      ['r2', 2000],
      ['r3', 3000],
      ['r4', 4000],
    ]);
  });

  it('adds none of the rows when one cannot be added', async () => {
    const cache = await import('./cache');
    const account = freshAccountId();
    const keyless: Partial<RunEntryWire> = wireRun(account, 'r2', 2000);
    delete keyless.run_id;
    await expect(
      cache.addNewRuns(account, [
        wireRun(account, 'r1', 1000),
        keyless as RunEntryWire,
        wireRun(account, 'r3', 3000),
      ]),
    ).rejects.toThrow(expect.objectContaining({ name: 'DataError' }));
    expect(await cache.cachedRuns(account)).toEqual([]);
  });
});
