import { afterEach, describe, expect, it, vi } from 'vitest';
import { RunRecord, runEntry, type RunEntryWire } from '../../core/runRecord';
import { FakeRunService, serviceBase, wireRun } from '../../../tests/support/fakeRunService';
import {
  cachedRuns,
  onRunsChanged,
  readRunsLastSync,
  openCache,
  readRunsSyncedAt,
  runsWrittenPerChunk,
  storeRuns,
  writeRunsLastSync,
} from './cache';
import { takenBack } from './newRunWrites';
import { noProgressLimitMs, noProgressMessage } from './progressWatchdog';
import { AnswerError } from '../../core/serviceErrors';
import { refreshRun } from './refreshRun';
import { markOverlapMs, syncRuns, syncRunsInBackground } from './runSync';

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
    // From a little before the mark: the runs updated since then come again.
    expect(new Set(service.listings().map((r) => r.query.get('from_time')))).toEqual(
      new Set([String(t0 + 4 * minute - markOverlapMs)]),
    );
    expect(await cacheView(service)).toEqual(serviceView(service));
    const renamed = (await cachedRuns(service.accountId)).find((run) => run.runId === 'r1');
    expect(renamed?.title).toBe('Renamed');
    expect(await readRunsLastSync(service.accountId)).toBe(t0 + 30 * minute);
  });

  it('a run updated during a listing on a page already read is listed by the next sync', async () => {
    // Pages of three: r0 to r2, then r3 to r5.
    const service = seeded(6);
    service.intercept = (request) => {
      if (request.query.get('cursor') !== '3') return undefined;
      // Once the first page is read, r1 (on it) changes, then r4 (on the
      // second page, still to be read).
      service.intercept = () => undefined;
      service.addRun('r1', t0 + 20 * minute, { title: 'Changed while listed' });
      service.addRun('r4', t0 + 21 * minute);
      return undefined;
    };
    await syncRuns(service.api, false);
    expect((await cachedRuns(service.accountId)).find((r) => r.runId === 'r1')?.title).toBe(
      'Run r1',
    );
    expect(await readRunsLastSync(service.accountId)).toBe(t0 + 21 * minute);
    await syncRuns(service.api, false);
    expect(await cacheView(service)).toEqual(serviceView(service));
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

  // The runs the cache held are written in the sync's last write (chunk by
  // chunk, with `put`); the new runs as their pages arrive (with `add`).
  const held = runsWrittenPerChunk + 10;
  it.each([
    ["in its last write, past that write's first chunk", 'put', runsWrittenPerChunk + 5],
    [
      "in the write of a page of new runs, after earlier pages' new runs were stored",
      'add',
      held + 100,
    ],
  ] as const)(
    'a sync whose write fails %s leaves the cache and the mark as they were',
    async (_name, method, failing) => {
      vi.useFakeTimers({ toFake: ['Date'], now: t0 + 50 * 60 * minute });
      const service = seeded(held);
      service.pageSize = 100;
      await syncRuns(service.api, false);
      const before = await cacheView(service);
      for (let i = 0; i < held; i += 7) service.addRun(`r${i}`, t0 + (held + i) * minute);
      for (let i = held; i < held + 250; i++) service.addRun(`r${i}`, t0 + i * minute);
      vi.setSystemTime(t0 + 60 * 60 * minute);
      const write = IDBObjectStore.prototype[method];
      let calls = 0;
      vi.spyOn(IDBObjectStore.prototype, method).mockImplementation(function (
        this: IDBObjectStore,
        ...args: Parameters<IDBObjectStore['put']>
      ) {
        if (++calls === failing) throw new Error('Disk full');
        return write.apply(this, args);
      });
      await expect(syncRuns(service.api, true)).rejects.toThrow('Disk full');
      expect(calls).toBeGreaterThanOrEqual(failing);
      expect(await cacheView(service)).toEqual(before);
      expect(await readRunsLastSync(service.accountId)).toBe(t0 + (held - 1) * minute);
      expect(await readRunsSyncedAt(service.accountId)).toBe(t0 + 50 * 60 * minute);

      vi.mocked(IDBObjectStore.prototype[method]).mockRestore();
      await syncRuns(service.api, false);
      expect(await cacheView(service)).toEqual(serviceView(service));
    },
  );

  it.each([
    ['new to the cache, on two pages', false, 2],
    ['held by the cache, on two pages', true, 2],
    ['new to the cache, twice on one page', false, 3],
  ])(
    'a run listed twice (%s) is cached as its last row, and the mark comes from the cached rows',
    async (_name, heldBefore, pageSize) => {
      const service = new FakeRunService();
      service.pageSize = pageSize;
      if (heldBefore)
        await storeRuns(service.accountId, [
          wireRun(service.accountId, 'r1', t0, { title: 'Held' }),
        ]);
      // The listing shifts between pages: r1 comes again, older than before.
      const listing = [
        wireRun(service.accountId, 'r1', t0 + 10 * minute),
        wireRun(service.accountId, 'r1', t0 + 5 * minute, { title: 'Last' }),
        wireRun(service.accountId, 'r2', t0),
      ];
      if (pageSize === 2) listing.push(...listing.splice(1, 1));
      service.intercept = (request) => {
        if (request.path !== `/orgs/${service.accountId}/runs`) return undefined;
        const cursor = Number(request.query.get('cursor') ?? 0);
        const more = cursor + pageSize < listing.length;
        const body = {
          data: listing.slice(cursor, cursor + pageSize),
          links: more ? { next: `${request.path}?cursor=${cursor + pageSize}` } : {},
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
    },
  );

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
    expect(error).toHaveBeenCalledWith(
      'Failed to sync runs',
      new AnswerError(500, 'Internal error'),
    );
  });

  describe('new runs written while the sync lists', () => {
    // The rows of the cache, in key order.
    async function storedRows(service: FakeRunService) {
      return (await openCache(service.accountId)).getAll('runs') as Promise<RunEntryWire[]>;
    }

    // Rows as the sync stores them (in key order).
    const stored = (rows: RunEntryWire[]) =>
      rows
        .map((row) => runEntry(new RunRecord(row)))
        .sort((a, b) => a.run_id.localeCompare(b.run_id));

    // The cache holds h0-h3 as the service listed them (and `mark`, if any);
    // the service lists, in pages of 3, new runs between them, and h1 has
    // changed since: [n0 h0 n1] [h1 n2 h2] [n3 h3 n4] [n5].
    async function mixed(mark?: number) {
      const service = new FakeRunService();
      const cached: RunEntryWire[] = [];
      for (let i = 0; i < 6; i++) {
        service.addRun(`n${i}`, t0 + (10 + i) * minute);
        if (i < 4) cached.push(...stored([service.addRun(`h${i}`, t0 + i * minute)]));
      }
      await storeRuns(service.accountId, cached);
      if (mark !== undefined) await writeRunsLastSync(service.accountId, mark);
      service.addRun('h1', t0 + 20 * minute, { title: 'Changed' });
      return { service, cached };
    }

    // Holds back the page of the listing at `cursor` (as the service lists it
    // when asked) until it is let through or answered otherwise.
    function holdPage(service: FakeRunService, cursor: string) {
      let open: (instead?: Response) => void = () => {};
      const gate = new Promise<Response | undefined>((resolve) => {
        open = resolve;
      });
      let asked: () => void = () => {};
      const reached = new Promise<void>((resolve) => {
        asked = resolve;
      });
      let passing = false;
      service.intercept = (request) => {
        if (passing || !request.path.endsWith('/runs') || request.query.get('cursor') !== cursor)
          return undefined;
        passing = true;
        const listed = fetch(`${serviceBase}${request.path}?${request.query}`);
        passing = false;
        asked();
        return gate.then((instead) => instead ?? listed);
      };
      return { reached, release: () => open(), answerWith: (instead: Response) => open(instead) };
    }

    it.each([
      [
        'its third page is answered with an error',
        undefined,
        'Unavailable',
        (page: ReturnType<typeof holdPage>) => page.answerWith(answer(503, '"Unavailable"')),
      ],
      [
        'the watchdog abandons it while it waits for its third page',
        t0 + 3 * minute,
        noProgressMessage,
        () => vi.advanceTimersByTimeAsync(noProgressLimitMs),
      ],
    ])(
      'a sync that fails when %s leaves the cache exactly as it was',
      async (_name, mark, message, spoil) => {
        vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
        const { service, cached } = await mixed(mark);
        const page = holdPage(service, '6');
        const sync = syncRuns(service.api, true).catch((error: unknown) => error);
        await page.reached;
        await spoil(page);
        expect(((await sync) as Error).message).toBe(message);
        // An abandoned sync takes its runs back without waiting for its page.
        await takenBack(service.accountId);
        expect(await storedRows(service)).toEqual(cached);
        expect(await readRunsLastSync(service.accountId)).toBe(mark);
      },
    );

    it('a held run keeps its row until the sync has succeeded; new runs are stored as their pages arrive', async () => {
      const { service, cached } = await mixed();
      const page = holdPage(service, '6');
      const sync = syncRuns(service.api, true);
      await page.reached;
      // the page before the held one is stored while the held one is awaited
      const early = ['n0', 'n1', 'n2'].map((id) => service.runs.get(id)!);
      await vi.waitFor(async () =>
        expect(await storedRows(service)).toEqual(stored([...cached, ...early])),
      );
      page.release();
      await sync;
      expect(await storedRows(service)).toEqual(stored([...service.runs.values()]));
      expect(await readRunsLastSync(service.accountId)).toBe(t0 + 20 * minute);
    });

    // n0 closes on the service and is read alone, after its page was stored.
    const closeAndRead = async (service: FakeRunService) => {
      const closed = service.addRun('n0', t0 + 30 * minute, {
        close_time: new Date(t0 + 30 * minute).toISOString(),
      });
      await refreshRun(service.api, 'n0');
      return closed;
    };

    it('a new run read alone during a sync that then fails keeps the row read', async () => {
      const { service, cached } = await mixed();
      const page = holdPage(service, '6');
      const sync = syncRuns(service.api, true).catch((error: unknown) => error);
      await page.reached;
      const closed = await closeAndRead(service);
      page.answerWith(answer(503, '"Unavailable"'));
      expect(((await sync) as Error).message).toBe('Unavailable');
      expect(await storedRows(service)).toEqual(stored([...cached, closed]));
    });

    it('a new run read alone while its page is on its way keeps the newer row read', async () => {
      const { service } = await mixed();
      // [h1 n2 h2] is listed before n2 closes, and arrives after n2 was read.
      const page = holdPage(service, '3');
      const sync = syncRuns(service.api, true);
      await page.reached;
      const closed = service.addRun('n2', t0 + 30 * minute, {
        close_time: new Date(t0 + 30 * minute).toISOString(),
      });
      await refreshRun(service.api, 'n2');
      page.release();
      await sync;
      expect(await storedRows(service)).toEqual(stored([...service.runs.values()]));
      expect((await storedRows(service)).find((row) => row.run_id === 'n2')).toEqual(
        stored([closed])[0],
      );
    });
  });
});
