import { afterEach, describe, expect, it, vi } from 'vitest';
import type { RunEntryWire } from '../../core/runRecord';
import { FakeRunService, wireRun } from '../../../tests/support/fakeRunService';
import {
  cachedRuns,
  onRunsChanged,
  readRunsLastSync,
  readRunsSyncedAt,
  runsWrittenPerChunk,
} from './cache';
import { refreshRun } from './refreshRun';
import { syncRuns, syncRunsInBackground } from './runSync';

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const t0 = Date.parse('2026-12-01T10:00:00Z');
const minute = 60000;

// The cache as {run id: update time}, to compare with the service.
async function cacheView(service: FakeRunService) {
  const runs = await cachedRuns(service.accountId);
  return Object.fromEntries(runs.map((run) => [run.runId, run.updateTime?.toISOString()]));
}

function serviceView(service: FakeRunService) {
  return Object.fromEntries([...service.runs.values()].map((run) => [run.run_id, run.update_time]));
}

function seeded(count: number) {
  const service = new FakeRunService();
  for (let i = 0; i < count; i++) service.addRun(`r${i}`, t0 + i * minute);
  return service;
}

const answer = (status: number, text: string) => new Response(text, { status });

describe('syncRuns', () => {
  it('records when a sync ended in success, apart from the mark; a failed one leaves it', async () => {
    vi.useFakeTimers({ toFake: ['Date'], now: t0 + 5 * 60 * minute });
    const service = seeded(3);
    await syncRuns(service.api, false);
    expect(await readRunsSyncedAt(service.accountId)).toBe(t0 + 5 * 60 * minute);
    expect(await readRunsLastSync(service.accountId)).toBe(t0 + 2 * minute);

    vi.setSystemTime(t0 + 6 * 60 * minute);
    service.intercept = () => answer(503, '{"errors":[{"code":"Unavailable"}]}');
    await expect(syncRuns(service.api, false)).rejects.toBeDefined();
    expect(await readRunsSyncedAt(service.accountId)).toBe(t0 + 5 * 60 * minute);
  });

  it('without a mark lists every run, stores them all and keeps the newest update time', async () => {
    const service = seeded(7);
    const changes = vi.fn();
    const stop = onRunsChanged(changes);
    await syncRuns(service.api, false);
    stop();
    expect(service.listings()[0].query.has('from_time')).toBe(false);
    expect(service.listings().map((r) => r.query.get('limit'))).toEqual(['100', '100', '100']);
    expect(await cacheView(service)).toEqual(serviceView(service));
    expect(await readRunsLastSync(service.accountId)).toBe(t0 + 6 * minute);
    expect(changes).toHaveBeenCalledTimes(1);
  });

  it('incremental: asks only for runs updated since the mark and updates rows in place', async () => {
    const service = seeded(5);
    await syncRuns(service.api, false);
    service.addRun('r1', t0 + 30 * minute, { title: 'Renamed' });
    service.addRun('r9', t0 + 20 * minute);
    service.requests = [];
    await syncRuns(service.api, false);
    expect(service.listings().map((r) => r.query.get('from_time'))).toEqual([
      String(t0 + 4 * minute),
    ]);
    expect(await cacheView(service)).toEqual(serviceView(service));
    const renamed = (await cachedRuns(service.accountId)).find((run) => run.runId === 'r1');
    expect(renamed?.title).toBe('Renamed');
    expect(await readRunsLastSync(service.accountId)).toBe(t0 + 30 * minute);
  });

  it.each([
    ['incremental', false],
    ['full', true],
  ])(
    'a %s sync into a cache with a mark takes the new mark without reading the cached runs back',
    async (_name, full) => {
      const service = seeded(5);
      await syncRuns(service.api, false);
      service.runs.delete('r4');
      service.addRun('r1', t0 + 2 * minute + 30000, { title: 'Renamed' });
      const methods = ['get', 'getAll', 'getAllKeys', 'openCursor', 'openKeyCursor'] as const;
      const reads = methods.map((method) => vi.spyOn(IDBObjectStore.prototype, method));
      await syncRuns(service.api, full);
      const runReads = methods.filter((_method, i) =>
        reads[i].mock.contexts.some((store) => (store as IDBObjectStore).name === 'runs'),
      );
      expect(runReads).toEqual([]);
      // r4, which the service no longer lists, is still the newest cached run.
      expect(await readRunsLastSync(service.accountId)).toBe(t0 + 4 * minute);
    },
  );

  it('full: lists every run again and keeps cached runs the service no longer lists', async () => {
    const service = seeded(4);
    await syncRuns(service.api, false);
    const before = await cacheView(service);
    service.runs.delete('r3');
    service.addRun('r0', t0 - minute, { title: 'Older edit' });
    service.requests = [];
    await syncRuns(service.api, true);
    expect(service.listings()[0].query.has('from_time')).toBe(false);
    expect(await cacheView(service)).toEqual({
      ...before,
      r0: new Date(t0 - minute).toISOString(),
    });
    // The mark comes from the whole cache, so it does not move back.
    expect(await readRunsLastSync(service.accountId)).toBe(t0 + 3 * minute);
  });

  it('a sync whose write fails past its first chunk leaves the cache and the mark as they were', async () => {
    vi.useFakeTimers({ toFake: ['Date'], now: t0 + 5 * 60 * minute });
    const service = seeded(3);
    await syncRuns(service.api, false);
    const before = await cacheView(service);
    for (let i = 3; i < 2 * runsWrittenPerChunk + 10; i++) service.addRun(`r${i}`, t0 + i * minute);
    service.pageSize = 100;
    vi.setSystemTime(t0 + 6 * 60 * minute);
    const put = IDBObjectStore.prototype.put;
    let puts = 0;
    vi.spyOn(IDBObjectStore.prototype, 'put').mockImplementation(function (
      this: IDBObjectStore,
      ...args: Parameters<IDBObjectStore['put']>
    ) {
      if (++puts === runsWrittenPerChunk + 5) throw new Error('Disk full');
      return put.apply(this, args);
    });
    await expect(syncRuns(service.api, true)).rejects.toThrow('Disk full');
    expect(await cacheView(service)).toEqual(before);
    expect(await readRunsLastSync(service.accountId)).toBe(t0 + 2 * minute);
    expect(await readRunsSyncedAt(service.accountId)).toBe(t0 + 5 * 60 * minute);

    vi.mocked(IDBObjectStore.prototype.put).mockRestore();
    await syncRuns(service.api, false);
    expect(await cacheView(service)).toEqual(serviceView(service));
  });

  it('a run listed twice is cached as its last row, and the mark comes from the cached rows', async () => {
    const service = new FakeRunService();
    service.pageSize = 2;
    // The listing shifts between pages: r1 comes again, older than before.
    const pages = [
      [wireRun(service.accountId, 'r1', t0 + 10 * minute), wireRun(service.accountId, 'r2', t0)],
      [wireRun(service.accountId, 'r1', t0 + 5 * minute, { title: 'Last' })],
    ];
    service.intercept = (request) => {
      if (request.path !== `/orgs/${service.accountId}/runs`) return undefined;
      const last = request.query.has('cursor');
      const body = {
        data: pages[last ? 1 : 0],
        links: last ? {} : { next: `${request.path}?cursor=2` },
      };
      return answer(200, JSON.stringify(body));
    };
    await syncRuns(service.api, false);
    const runs = await cachedRuns(service.accountId);
    expect(runs.map((run) => [run.runId, run.title]).sort()).toEqual([
      ['r1', 'Last'],
      ['r2', 'Run r2'],
    ]);
    expect(await readRunsLastSync(service.accountId)).toBe(t0 + 5 * minute);
  });

  it.each([
    ['an empty cache', 0, undefined],
    ['a cache with runs', 3, t0 + 2 * minute],
  ])(
    'an empty listing into %s stores nothing, keeps the mark and still notifies',
    async (_name, count, mark) => {
      const service = seeded(count);
      await syncRuns(service.api, false);
      service.intercept = (request) =>
        request.path.endsWith('/runs') ? answer(200, '{"data": []}') : undefined;
      const put = vi.spyOn(IDBObjectStore.prototype, 'put');
      const changes = vi.fn();
      const stop = onRunsChanged(changes);
      await syncRuns(service.api, false);
      stop();
      expect(put.mock.calls.filter(([row]) => (row as { run_id?: string }).run_id)).toEqual([]);
      expect(await readRunsLastSync(service.accountId)).toBe(mark);
      expect(changes).toHaveBeenCalledTimes(1);
    },
  );

  it.each([
    ['an error answer', () => answer(503, '{"errors":[{"code":"Unavailable"}]}')],
    ['a body that is not JSON', () => answer(200, '{"data": [{"run_id"')],
    ['a failed connection', () => Promise.reject(new TypeError('Failed to fetch'))],
  ])(
    'a listing that fails on its second page (%s) changes nothing; the next sync completes it',
    async (_name, spoil) => {
      const service = seeded(4);
      await syncRuns(service.api, false);
      const before = await cacheView(service);
      for (let i = 4; i < 10; i++) service.addRun(`r${i}`, t0 + i * minute);
      service.intercept = (request) =>
        request.query.get('cursor') === '3' ? (spoil() as Response | Promise<Response>) : undefined;
      vi.spyOn(console, 'warn').mockImplementation(() => {});
      await expect(syncRuns(service.api, false)).rejects.toBeDefined();
      expect(await cacheView(service)).toEqual(before);
      expect(await readRunsLastSync(service.accountId)).toBe(t0 + 3 * minute);

      service.intercept = () => undefined;
      await syncRuns(service.api, false);
      expect(await cacheView(service)).toEqual(serviceView(service));
      expect(await cachedRuns(service.accountId)).toHaveLength(10);
      expect(await readRunsLastSync(service.accountId)).toBe(t0 + 9 * minute);
    },
  );

  it('a listing that stops answering is abandoned after 60 s and stores nothing, even when the page comes later', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const service = seeded(6);
    let release: () => void = () => {};
    const held = new Promise<void>((resolve) => {
      release = resolve;
    });
    // The first sync's second page is held back; the sync queued behind it
    // then meets an error, so only the abandoned sync could still store.
    let stage: 'hold' | 'fail' | 'pass' = 'hold';
    let holding: () => void = () => {};
    const reachedHold = new Promise<void>((resolve) => {
      holding = resolve;
    });
    service.intercept = (request) => {
      if (!request.path.endsWith('/runs') || stage === 'pass') return undefined;
      if (stage === 'fail') return answer(503, '"Unavailable"');
      if (request.query.get('cursor') !== '3') return undefined;
      stage = 'fail';
      holding();
      return held.then(() => {
        stage = 'pass';
        return fetch(`https://api.sync.example/v5${request.path}?${request.query}`);
      });
    };
    const outcome = syncRuns(service.api, false).catch((error: unknown) => error);
    await reachedHold;
    await vi.advanceTimersByTimeAsync(59999);
    const waiting = syncRuns(service.api, true).catch((error: unknown) => error);
    expect(service.listings()).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(1);
    expect(((await outcome) as Error).message).toBe(
      'Run sync made no progress for 60s, so it was abandoned',
    );
    // The watchdog freed the coalescer: the queued sync ran at once.
    expect(((await waiting) as Error).message).toBe('Unavailable');
    expect(service.listings()).toHaveLength(3);

    release();
    await vi.waitFor(() => expect(service.listings()).toHaveLength(4));
    for (let i = 0; i < 20; i++) await new Promise((resolve) => setImmediate(resolve));
    expect(await cachedRuns(service.accountId)).toEqual([]);
    expect(await readRunsLastSync(service.accountId)).toBeUndefined();

    await syncRuns(service.api, false);
    expect(await cacheView(service)).toEqual(serviceView(service));
  });

  describe('a run that closed while a listing and a read of the run crossed keeps its newer row', () => {
    const closed = new Date(t0 + 12 * minute).toISOString();

    // A service whose run "live" is under way (the newest update, so every
    // incremental listing holds it), and whose listings and reads of "live"
    // are answered as the service stood when they were asked, each held back
    // until the test lets it arrive.
    async function crossing() {
      const service = seeded(2);
      service.addRun('live', t0 + 10 * minute, { running: { present: true } });
      await syncRuns(service.api, false);
      service.requests = [];
      const held: (() => void)[] = [];
      service.intercept = (request) => {
        let listed: RunEntryWire[] | RunEntryWire;
        if (request.path === `/orgs/${service.accountId}/runs`) {
          const from = Number(request.query.get('from_time'));
          listed = [...service.runs.values()].filter((run) => Date.parse(run.update_time!) >= from);
        } else if (request.path === '/runs/live') {
          listed = service.runs.get('live')!;
        } else return undefined;
        const body = JSON.stringify({ data: listed });
        return new Promise<Response>((resolve) => held.push(() => resolve(answer(200, body))));
      };
      // "live" closes; another run under way moves on after it, and with it
      // the newest update time a listing holds.
      const close = () => {
        service.addRun('live', t0 + 12 * minute, {
          close_time: closed,
          running: { present: false },
        });
        service.addRun('other', t0 + 13 * minute, { running: { present: true } });
      };
      const asked = (count: number) => vi.waitFor(() => expect(held).toHaveLength(count));
      const arrive = (index: number) => held[index]();
      // "live" as the cache holds it, after a later sync too.
      const cachedLive = async () => {
        const now = (await cachedRuns(service.accountId)).find((run) => run.runId === 'live');
        service.intercept = () => undefined;
        await syncRuns(service.api, false);
        const later = (await cachedRuns(service.accountId)).find((run) => run.runId === 'live');
        return [now?.closeTime?.toISOString(), later?.closeTime?.toISOString()];
      };
      return { service, close, asked, arrive, cachedLive };
    }

    it('a listing asked before the run closed arrives after the run was read again', async () => {
      const { service, close, asked, arrive, cachedLive } = await crossing();
      const sync = syncRuns(service.api, false);
      await asked(1);
      close();
      const reread = refreshRun(service.api, 'live');
      await asked(2);
      arrive(1);
      await reread;
      arrive(0);
      await sync;
      expect(await cachedLive()).toEqual([closed, closed]);
    });

    it('a read asked before the run closed arrives after a later listing was stored', async () => {
      const { service, close, asked, arrive, cachedLive } = await crossing();
      const reread = refreshRun(service.api, 'live');
      await asked(1);
      close();
      const sync = syncRuns(service.api, false);
      await asked(2);
      arrive(1);
      await sync;
      arrive(0);
      await reread;
      expect(await cachedLive()).toEqual([closed, closed]);
    });
  });

  it('calls arriving while a sync runs share one later sync, full when any asked for it', async () => {
    const service = seeded(2);
    let release: () => void = () => {};
    const held = new Promise<void>((resolve) => {
      release = resolve;
    });
    let first = true;
    service.intercept = (request) => {
      if (!request.path.endsWith('/runs') || !first) return undefined;
      first = false;
      return held.then(() => answer(200, '{"data": []}'));
    };
    const running = syncRuns(service.api, false);
    await vi.waitFor(() => expect(service.listings()).toHaveLength(1));
    const later = [
      syncRuns(service.api, false),
      syncRuns(service.api, true),
      syncRuns(service.api, false),
    ];
    release();
    await Promise.all([running, ...later]);
    expect(service.listings()).toHaveLength(2);
    expect(service.listings()[1].query.has('from_time')).toBe(false);
  });

  it('in the background writes "Failed to sync runs" with the error', async () => {
    const service = seeded(1);
    service.intercept = (request) =>
      request.path.endsWith('/runs') ? answer(500, '"Internal error"') : undefined;
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    syncRunsInBackground(service.api);
    await vi.waitFor(() => expect(error).toHaveBeenCalled());
    expect(error).toHaveBeenCalledWith('Failed to sync runs', new Error('Internal error'));
  });
});
