// The model list's sync of the account's runs into the database, its
// incremental bound, the deprecation marks and the local copies, against
// the fake service with a stand-in shell.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { requestResult } from '../../core/idbPromises';
import {
  classicSession,
  runIn,
  startClassicService,
  stillClock,
  type ClassicService,
} from '../../../tests/support/classicSession';
import { classicRunOrSkip, type ClassicRun } from './model';
import { updateMs } from '../../../../testing/fake-service/src/seed.mjs';
import { countRunsReads } from '../../../tests/support/runsReads';

// Every run built from a cached row or a listing goes through here.
vi.mock('./model', async (importOriginal) => {
  const actual = await importOriginal<typeof import('./model')>();
  return { ...actual, classicRunOrSkip: vi.fn(actual.classicRunOrSkip) };
});

let service: ClassicService;

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});

afterEach(() => vi.restoreAllMocks());

describe.each([250, 1200])('syncDbRemote over %i runs', (count) => {
  let big: ClassicService;
  const at = Date.now();
  beforeAll(async () => {
    big = await startClassicService({ runCount: count, clock: stillClock(at) });
  });
  afterAll(() => big.close());

  const cachedRows = (session: { db: IDBDatabase }) =>
    requestResult(
      session.db.transaction('runs').objectStore('runs').getAll() as IDBRequest<unknown[]>,
    );

  // The service lists the newest runs first: a listing cut after its first
  // page that left those runs cached would raise the next sync's bound past
  // every run it never fetched.
  it('writes nothing of a listing that fails part-way, so the next sync still fetches every run', async () => {
    const { session } = await classicSession(big);
    await fetch(`${big.origin}/testing/faults`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ listing: { list: 'runs', kind: 'error', page: 2 } }),
    });
    await expect(session.mList.updateRemote()).rejects.toThrow();
    expect(await cachedRows(session)).toEqual([]);
    await session.mList.runs();
    expect(session.mList.lastUpdate).toBeUndefined();
    await session.mList.updateRemote();
    expect(await cachedRows(session)).toHaveLength(count);
  });

  it('writes the whole listing once, at its end', async () => {
    expect(big.state.runs).toHaveLength(count);
    const { session } = await classicSession(big);
    const written: number[] = [];
    const write = session.mList.writeBatch.bind(session.mList);
    vi.spyOn(session.mList, 'writeBatch').mockImplementation((batch: ClassicRun[]) => {
      written.push(batch.length);
      return write(batch);
    });
    const newest = await session.mList.syncDbRemote();
    expect(written).toEqual([count]);
    expect(newest).toBe(Math.max(...big.state.runs.map((r) => updateMs(r, at))));
    expect(await cachedRows(session)).toHaveLength(count);
    const pages = big.requests.filter((r) => r.path.includes('/runs?') || r.path.includes('/runs'));
    expect(pages.some((r) => r.path.includes('limit=100'))).toBe(true);
  });
});

describe('the model list', () => {
  beforeAll(async () => {
    service = await startClassicService({ clock: stillClock() });
  });
  afterAll(() => service.close());

  it('fetches only runs updated since the last update, and everything again after an empty one', async () => {
    const { session } = await classicSession(service);
    const list = session.mList;
    const newest = await list.updateRemote();
    expect(list.lastUpdate).toBe(newest);
    service.requests.length = 0;
    await list.updateRemote();
    expect(service.requests[0].path).toContain(`from_time=${newest}`);
    // nothing has changed after that: the answer is none, and so is the bound
    list.lastUpdate = newest! + 1;
    expect(await list.updateRemote()).toBeUndefined();
    expect(list.lastUpdate).toBeUndefined();
    // reading the cache raises the bound again
    await list.runs();
    expect(list.lastUpdate).toBe(newest);
    service.requests.length = 0;
    await list.syncDbRemote({ force: true });
    expect(service.requests[0].path).not.toContain('from_time');
  });

  it('reads the cached runs once for the models and the first sync bound of an opening', async () => {
    const { session } = await classicSession(service);
    const list = session.mList;
    const newest = await list.syncDbRemote();
    list.lastUpdate = undefined;
    const reads = countRunsReads();
    // the model pane reads the models while the session reads the runs for
    // its first sync's bound, and again once that sync has ended
    const [models] = await Promise.all([list.models(), list.runs()]);
    expect(list.lastUpdate).toBe(newest);
    await list.runs();
    expect(reads.count).toBe(1);
    expect([...models.values()].reduce((n, m) => n + m.runs.size, 0)).toBe(
      service.state.runs.length,
    );
    // a sync that writes nothing keeps what was read
    list.lastUpdate = newest! + 1;
    await list.syncDbRemote();
    await list.models();
    expect(reads.count).toBe(1);
  });

  it('raises the first sync bound from the runs the models were built of', async () => {
    const { session } = await classicSession(service);
    const list = session.mList;
    const newest = await list.syncDbRemote();
    const skipped = () =>
      vi.mocked(console.warn).mock.calls.filter(([text]) => String(text).startsWith('skipping'))
        .length;
    // a cached row that cannot be built is warned about by every build of it
    const write = session.db.transaction('runs', 'readwrite');
    write.objectStore('runs').put({ run_id: 'vkr-00000000000000bb', sim_id: { chid: 'bad/chid' } });
    await new Promise((done) => (write.oncomplete = done));
    for (const opening of [
      () => list.raiseFromCache(),
      () => Promise.all([list.models(), list.raiseFromCache()]),
      // the read may answer the session's wait before the pane's
      () => Promise.all([list.raiseFromCache(), list.models()]),
    ]) {
      list.lastUpdate = undefined;
      await list.syncDbRemote({ force: true });
      const before = skipped();
      await opening();
      expect(list.lastUpdate).toBe(newest);
      expect(skipped() - before).toBe(1);
    }
  });

  it('reads the cached runs again once runs were written', async () => {
    const { session } = await classicSession(service);
    const list = session.mList;
    await list.syncDbRemote();
    const reads = countRunsReads();
    const model = (await list.models()).get(runIn(service, 'stored').chid)!;
    const added = Object.assign(
      Object.create(Object.getPrototypeOf(model.latestRun())),
      model.latestRun(),
      { runId: 'vkr-00000000000000aa' },
    ) as ClassicRun;
    const storing = list.storeModelRuns([added]);
    const after = list.runs();
    await storing;
    expect((await after).has(added.runId)).toBe(true);
    expect((await list.runs()).has(added.runId)).toBe(true);
    // the sync's batches too
    await list.syncDbRemote({ force: true });
    expect((await list.runs()).has(added.runId)).toBe(true);
    expect(reads.count).toBe(3);
  });

  it('builds each cached run once for the models and the core usage read after a sync that wrote, until the next write', async () => {
    const { session } = await classicSession(service);
    const list = session.mList;
    await list.raiseFromCache();
    await list.syncDbRemote({ force: true });
    const builds = vi.mocked(classicRunOrSkip);
    const builtIds = () =>
      builds.mock.calls.map(([, entry]) => ('run_id' in entry ? entry.run_id : entry.runId));
    const readTogether = async () => {
      builds.mockClear();
      const [models, usage] = await Promise.all([list.models(), session.updateCurrentUsage()]);
      const runs = [...models.values()].flatMap((model) => [...model.runs.values()]);
      return { runs, cores: usage.used_cores };
    };
    const first = await readTogether();
    const ids = service.state.runs.map((run) => run.run_id).sort();
    expect(builtIds().sort()).toEqual(ids);
    expect(first.runs.map((run) => run.runId).sort()).toEqual(ids);

    // a run the cache did not hold, holding a machine
    const running = first.runs.find((run) => run.runId === runIn(service, 'running').run_id)!;
    const added = Object.assign(Object.create(Object.getPrototypeOf(running)), running, {
      runId: 'vkr-00000000000000ab',
    }) as ClassicRun;
    await list.storeModelRuns([added]);
    const second = await readTogether();
    expect(builtIds().sort()).toEqual([...ids, added.runId].sort());
    expect(second.runs.some((run) => run.runId === added.runId)).toBe(true);
    expect(second.cores).toBe(first.cores + running.runParams.core_count);
  });

  it('deprecates every run of a model, and the database mark wins after a reload', async () => {
    const { session } = await classicSession(service);
    await session.mList.syncDbRemote();
    const chid = runIn(service, 'stored').chid;
    const model = (await session.mList.models()).get(chid)!;
    service.requests.length = 0;
    await model.deprecate();
    const sent = service.requests.filter((r) => r.method === 'PUT').map((r) => r.path);
    expect(sent.sort()).toEqual(
      [...model.runs.keys()].map((id) => `/v5/runs/${id}/deprecate`).sort(),
    );
    expect((await session.mList.models()).get(chid)!.deprecated).toBe(true);

    await model.undeprecate();
    await session.mList.syncDbRemote({ force: true });
    // the runs now carry deprecation times, and the mark says no
    const reloaded = (await session.mList.models()).get(chid)!;
    expect(reloaded.latestRun()!.deprecated).not.toBe(false);
    expect(reloaded.deprecated).toBe(false);
    expect(service.requests.filter((r) => r.method === 'PUT')).toHaveLength(sent.length);
  });

  it('does not keep the mark when the service refuses one of the runs', async () => {
    const { session } = await classicSession(service);
    await session.mList.syncDbRemote();
    const chid = runIn(service, 'running').chid;
    const model = (await session.mList.models()).get(chid)!;
    model.addRun(
      Object.assign(Object.create(Object.getPrototypeOf(model.latestRun())), model.latestRun(), {
        runId: 'vkr-0000000000000000',
        openTime: new Date(0),
      }),
    );
    await expect(model.deprecate()).rejects.toThrow('NoSuchRun');
    expect(model.deprecated).toBe(true);
    expect((await session.mList.models()).get(chid)!.deprecatedOverride).toBeUndefined();
  });

  it('refreshes one model from the service and its local progress from the .out file', async () => {
    const { session, disk } = await classicSession(service);
    const chid = runIn(service, 'running').chid;
    await session.mList.addLocalFromDir(chid, `/models/${chid}`);
    const model = (await session.mList.models()).get(chid)!;
    expect(model.runs.size).toBe(0);
    disk.progress.set(`/models/${chid}/${chid}.out`, {
      start_time: 0,
      end_time: 600,
      time_steps: {
        values: [
          { x: 1, y: '2024-01-01T10:00:00' },
          { x: 300, y: '2024-01-01T10:05:00' },
        ],
      },
    });
    let heard = 0;
    model.updated.attach(() => (heard += 1));
    await model.syncModel();
    expect(model.runs.size).toBe(service.state.runs.filter((r) => r.chid === chid).length);
    expect(model.local?.progress?.sim.last_time).toBe(300);
    expect(heard).toBe(1);
    // the runs were written to the database too
    expect((await session.mList.models()).get(chid)!.runs.size).toBe(model.runs.size);
  });

  it('keeps the local copy when its .out file cannot be read', async () => {
    const { session } = await classicSession(service);
    await session.mList.addLocalFromDir('half_written', '/models/half_written');
    const model = (await session.mList.models()).get('half_written')!;
    await model.syncModel();
    expect(model.local?.dir).toBe('/models/half_written');
    expect((await session.mList.local('half_written'))?.dir).toBe('/models/half_written');
  });

  it('tells the model and the list when a local copy is forgotten', async () => {
    const { session, disk } = await classicSession(service);
    await session.mList.addLocalFromDir('old_room', '/models/old_room');
    const model = (await session.mList.models()).get('old_room')!;
    const heard: string[] = [];
    model.updated.attach(() => heard.push('model'));
    session.mList.updated.attach(() => heard.push('list'));
    await model.forgetLocal();
    expect(model.local).toBeUndefined();
    expect(await session.mList.local('old_room')).toBeUndefined();
    expect(heard).toEqual(['list', 'model', 'list']);
    expect(JSON.parse(disk.appData.get('localReps.json')!)).toEqual({});
  });

  it('alerts the reasons when a chosen input file is refused', async () => {
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    const { session, shell, disk } = await classicSession(service);
    shell.on('plugin:dialog|open', () => '/models/bad/bad.fds');
    disk.files.set('/models/bad/bad.fds', '&TIME T_END=1. /\n');
    expect(await session.mList.chooseLocal()).toBe(false);
    expect(alert).toHaveBeenCalledOnce();
    expect(alert.mock.calls[0][0]).toMatch(/^The model was not added\.\n./);
    shell.on('plugin:dialog|open', () => null);
    expect(await session.mList.chooseLocal()).toBe(false);
    expect(alert).toHaveBeenCalledOnce();
  });
});

describe('a run that closed while a list refresh and a model refresh crossed', () => {
  let at = Date.now();
  let crossing: ClassicService;
  beforeEach(async () => {
    crossing = await startClassicService({ clock: () => at });
  });
  afterEach(() => crossing.close());

  // Listings whose URL matches `listing` are answered as the service stood
  // when they were asked, and held back until the test lets them arrive.
  function holdListings(listing: (url: string) => boolean) {
    const held: (() => void)[] = [];
    const fetched = globalThis.fetch;
    vi.spyOn(globalThis, 'fetch').mockImplementation(async (input, init) => {
      const answer = await fetched(input, init);
      if (!listing(String(input instanceof Request ? input.url : input))) return answer;
      return new Promise<Response>((resolve) => held.push(() => resolve(answer)));
    });
    return {
      asked: (count: number) => vi.waitFor(() => expect(held).toHaveLength(count)),
      arrive: (index: number) => held[index](),
    };
  }

  it.each([
    ['the list refresh arrives after the model refresh', 'list'],
    ['the model refresh arrives after the list refresh', 'model'],
  ])('keeps the newer row of the run when %s', async (_, late) => {
    const { session } = await classicSession(crossing);
    await session.mList.updateRemote();
    const running = runIn(crossing, 'running');
    const model = (await session.mList.models()).get(running.chid)!;
    const { asked, arrive } = holdListings((url) => url.includes('/runs?'));
    const stop = async () => {
      at += 60_000;
      const stopped = await fetch(`${crossing.origin}/v5/runs/${running.run_id}/stop`, {
        method: 'PUT',
        headers: { Authorization: `Bearer ${crossing.issueToken(crossing.state.users[0])}` },
      });
      expect(stopped.status).toBe(200);
    };
    // The late one is asked before the run stops, the other after.
    const first = late === 'list' ? session.mList.updateRemote() : model.syncModel();
    await asked(1);
    await stop();
    const second = late === 'list' ? model.syncModel() : session.mList.updateRemote();
    await asked(2);
    arrive(1);
    await second;
    arrive(0);
    await first;
    const cached = (await session.mList.runs()).get(running.run_id)!;
    expect(cached.closeTime?.getTime()).toBe(running.close_ms);
    const load = await session.apiClient.load<{ used_cores: number }>();
    expect((await session.updateCurrentUsage()).used_cores).toBe(load.used_cores);
  });
});
