// Models merged from the service's runs (one per phase) and the local
// folder records, against the fake service with a stand-in shell.
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { putLocalModel } from '../../core/localModels';
import type { RunEntryWire } from '../../core/runRecord';
import {
  classicSession,
  runIn,
  startClassicService,
  type ClassicFixture,
  type ClassicService,
} from '../../../tests/support/classicSession';
import { ClassicRun, classicRunOrSkip, Model, putRunEntries } from './model';

let service: ClassicService;
let fixture: ClassicFixture;

beforeAll(async () => {
  service = await startClassicService();
  fixture = await classicSession(service);
});

afterAll(() => service.close());

async function wireRun(phase: string): Promise<RunEntryWire> {
  return fixture.session.apiClient.run(runIn(service, phase).run_id);
}

function shape(model: Model) {
  return {
    running: model.running ? { progress: model.running.progress !== undefined } : 'none',
    stored: model.stored ? { progress: model.stored.progress !== undefined } : 'none',
    hasRunning: model.hasRunning,
    archived: model.archived,
    deprecated: model.deprecated,
  };
}

describe('a model of one run in each phase of the service', () => {
  it.each([
    // An open run always has a running representation, even before the
    // service reports it present.
    ['queued', { running: { progress: false }, stored: 'none', hasRunning: true }],
    ['starting', { running: { progress: false }, stored: 'none', hasRunning: true }],
    ['running', { running: { progress: true }, stored: 'none', hasRunning: true }],
    ['storing', { running: { progress: true }, stored: { progress: false }, hasRunning: true }],
    ['stored', { running: 'none', stored: { progress: true }, hasRunning: false }],
    ['archived', { running: 'none', stored: { progress: true }, archived: true }],
    // FDS stopped with an error: nothing was stored.
    ['failed', { running: 'none', stored: 'none', hasRunning: false }],
    ['killed', { running: 'none', stored: 'none', hasRunning: false }],
    ['deprecated', { running: 'none', stored: { progress: true }, deprecated: true }],
  ])('%s', async (phase, expected) => {
    const entry = await wireRun(phase);
    const model = new Model(fixture.session, entry.sim_id.chid);
    model.addRun(new ClassicRun(fixture.session, entry));
    expect(shape(model)).toMatchObject({ archived: false, deprecated: false, ...expected });
    expect(model.getRep('stored')).toBe(model.stored);
    expect(model.getRep('running')).toBe(model.running);
    expect(model.getRep('elsewhere')).toBeUndefined();
  });
});

describe('the model list merges runs and local folders per CHID', () => {
  const localStates = [
    ['no local record', undefined, undefined],
    ['a folder', { chid: '', dir: '/models/X' }, '/models/X'],
    ['an older row with only a path', { chid: '', path: 'C:\\models\\X' }, 'C:\\models\\X'],
    ['a row without a folder', { chid: '' }, undefined],
  ] as const;

  it.each(localStates)('a CHID with runs and %s', async (_, row, dir) => {
    const { session } = await classicSession(service);
    await session.mList.syncDbRemote();
    const chid = runIn(service, 'running').chid;
    if (row) {
      const tx = session.db.transaction('local', 'readwrite');
      tx.objectStore('local').put({ ...row, chid });
      await new Promise((resolve) => tx.addEventListener('complete', resolve));
    }
    const models = await session.mList.models();
    const model = models.get(chid)!;
    expect(model.local?.dir).toBe(dir);
    expect(model.hasLocal).toBe(dir !== undefined);
    const runsOfChid = service.state.runs.filter((r) => r.chid === chid);
    expect(model.runs.size).toBe(runsOfChid.length);
    // the latest run is the one opened last
    const latest = runsOfChid.reduce((a, b) => (a.open_ms > b.open_ms ? a : b));
    expect(model.latestRun()?.runId).toBe(latest.run_id);
    expect(model.runOrder.map((p) => p.openTime)).toEqual(
      runsOfChid.map((r) => r.open_ms).sort((a, b) => a - b),
    );
    expect(new Set(models.keys())).toEqual(new Set(service.state.runs.map((r) => r.chid)));
  });

  it('a CHID with only a local copy has a model of its own without runs', async () => {
    const { session } = await classicSession(service);
    await putLocalModel(session.db, session.host, 'lonely_room', '/models/lonely_room');
    const models = await session.mList.models();
    const model = models.get('lonely_room')!;
    expect(shape(model)).toEqual({
      running: 'none',
      stored: 'none',
      hasRunning: false,
      archived: false,
      deprecated: false,
    });
    expect(model.latestRun()).toBeUndefined();
    expect(model.local?.dir).toBe('/models/lonely_room');
    expect(model.local?.inputFile.filepath).toBe('/models/lonely_room/lonely_room.fds');
  });
});

describe('a run whose CHID cannot name local files', () => {
  it.each([['../../../../tmp/target\u0000'], ['etc/passwd'], ['']])(
    'is skipped: %j',
    async (chid) => {
      const entry = await wireRun('stored');
      const hostile = { ...entry, sim_id: { ...entry.sim_id, chid } };
      expect(() => new ClassicRun(fixture.session, hostile)).toThrow('is not a valid CHID');
      expect(classicRunOrSkip(fixture.session, hostile)).toBeUndefined();
    },
  );
});

describe('a run with a date that cannot be read', () => {
  it.each([
    ['close_time', 'kept closed'],
    ['update_time', 'yesterday'],
    ['archived', '2024-13-45T00:00:00Z'],
  ])('is skipped when its %s is %j', async (field, text) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const entry = { ...(await wireRun('stored')), [field]: text };
    expect(() => new ClassicRun(fixture.session, entry)).toThrow(RangeError);
    expect(classicRunOrSkip(fixture.session, entry)).toBeUndefined();
    expect(warn).toHaveBeenCalled();
    warn.mockRestore();
  });

  it('is kept, without an open time, when that is the date', async () => {
    const entry = { ...(await wireRun('stored')), open_time: 'soon' };
    const run = classicRunOrSkip(fixture.session, entry);
    expect(run && Number.isNaN(run.openTime.getTime())).toBe(true);
  });
});

describe('Model.addRun', () => {
  it('holds a run added twice once, and refuses a run of another CHID', async () => {
    const entry = await wireRun('stored');
    const model = new Model(fixture.session, entry.sim_id.chid);
    model.addRun(new ClassicRun(fixture.session, entry));
    model.addRun(new ClassicRun(fixture.session, entry));
    expect(model.runOrder).toHaveLength(1);
    const other = new Model(fixture.session, 'other_chid');
    expect(() => other.addRun(new ClassicRun(fixture.session, entry))).toThrow(
      `Incorrect CHID, other_chid !== ${entry.sim_id.chid}`,
    );
  });

  it('orders runs by open time, equal times in the order they were added', async () => {
    const base = await wireRun('stored');
    const entry = (id: string, open: string) => ({ ...base, run_id: id, open_time: open });
    const model = new Model(fixture.session, base.sim_id.chid);
    for (const [id, open] of [
      ['c', '2024-03-01T00:00:00Z'],
      ['a', '2024-01-01T00:00:00Z'],
      ['b', '2024-03-01T00:00:00Z'],
      ['d', '2024-02-01T00:00:00Z'],
    ]) {
      model.addRun(new ClassicRun(fixture.session, entry(id, open)));
    }
    expect(model.runOrder.map((p) => p.runId)).toEqual(['a', 'd', 'c', 'b']);
    expect(model.latestRun()?.runId).toBe('b');
  });

  it('keeps many runs, some added again, in the order of open time and addition', async () => {
    const base = await wireRun('stored');
    const model = new Model(fixture.session, base.sim_id.chid);
    const days = ['2024-01-03', '2024-01-01', undefined, '2024-01-02'];
    const added: { id: string; ms: number }[] = [];
    for (let i = 0; i < 60; i++) {
      // every seventh run is one added before, again
      const id = i % 7 === 6 ? `r${i - 5}` : `r${i}`;
      const day = days[(i * 5) % days.length];
      const entry: RunEntryWire = { ...base, run_id: id, open_time: day && `${day}T00:00:00Z` };
      model.addRun(new ClassicRun(fixture.session, entry));
      const held = added.findIndex((a) => a.id === id);
      if (held >= 0) added.splice(held, 1);
      added.push({ id, ms: day ? Date.parse(day) : -Infinity });
    }
    const expected = [...added]
      .sort((a, b) => (a.ms === b.ms ? 0 : a.ms < b.ms ? -1 : 1))
      .map((a) => a.id);
    expect(model.runOrder.map((p) => p.runId)).toEqual(expected);
    expect(model.runs.size).toBe(expected.length);
  });

  it('holds a run without an open time before every run that has one', async () => {
    const base = await wireRun('stored');
    const model = new Model(fixture.session, base.sim_id.chid);
    const timed = { ...base, run_id: 'timed', open_time: '2024-01-01T00:00:00Z' };
    const untimed: RunEntryWire = { ...base, run_id: 'untimed' };
    delete untimed.open_time;
    model.addRun(new ClassicRun(fixture.session, timed));
    model.addRun(new ClassicRun(fixture.session, untimed));
    model.addRun(new ClassicRun(fixture.session, { ...base, run_id: 'null', open_time: null }));
    expect(model.runOrder.map((p) => p.runId)).toEqual(['untimed', 'null', 'timed']);
    expect(model.latestRun()?.runId).toBe('timed');
    // it is cached, and read back, without an open time
    const { session } = await classicSession(service);
    await putRunEntries(session.db, [new ClassicRun(session, untimed)]);
    const cached = (await session.mList.runs()).get('untimed');
    expect(cached && Number.isNaN(cached.openTime.getTime())).toBe(true);
  });

  it.each([
    ['its first chunk', 3],
    ['a later chunk', 1100],
    ['its last row', 1199],
  ])('writes no run when a row in %s cannot be stored', async (_where, bad) => {
    const base = await wireRun('stored');
    const { session } = await classicSession(service);
    const runs = Array.from({ length: 1200 }, (_, i) => {
      const run = new ClassicRun(session, { ...base, run_id: `r${i}` });
      // a function cannot be cloned into the database
      if (i === bad) run.runParams = { ...run.runParams, broken: () => {} } as never;
      return run;
    });
    await expect(putRunEntries(session.db, runs)).rejects.toHaveProperty('name', 'DataCloneError');
    const rows = await new Promise<unknown[]>((resolve) => {
      const request = session.db.transaction('runs').objectStore('runs').getAll();
      request.onsuccess = () => resolve(request.result);
    });
    expect(rows).toEqual([]);
  });

  it('skips entries that are not runs, with a warning', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const { session } = await classicSession(service);
    const tx = session.db.transaction('runs', 'readwrite');
    tx.objectStore('runs').put({ run_id: 'broken', running: { present: false } });
    await new Promise((resolve) => tx.addEventListener('complete', resolve));
    const runs = await session.mList.runs();
    expect(runs.has('broken')).toBe(false);
    expect(warn).toHaveBeenCalled();
    warn.mockRestore();
  });
});

describe('Model.latestStatus', () => {
  it.each([
    // The events of a run that closed without results tell a kill.
    ['killed', 'noResults', 'killed', 1],
    ['failed', 'noResults', 'noResults', 1],
    ['stored', 'complete', 'complete', 0],
    ['running', 'running', 'running', 0],
  ])('a latest run that is %s: %s, then %s', async (phase, before, after, reads) => {
    const entry = await wireRun(phase);
    const model = new Model(fixture.session, entry.sim_id.chid);
    model.addRun(new ClassicRun(fixture.session, entry));
    expect(model.latestStatus).toBe(before);
    const events = vi.spyOn(fixture.session.apiClient, 'events');
    const told = vi.fn();
    model.updated.attach(told);
    await model.learnHowLatestEnded();
    await model.learnHowLatestEnded();
    expect(model.latestStatus).toBe(after);
    expect(events).toHaveBeenCalledTimes(reads);
    expect(told).toHaveBeenCalledTimes(reads);
    events.mockRestore();
  });
});

describe('Model.stored', () => {
  // The service sends every run's stored presence; a newer run that has none
  // yet (queued, running) does not hide the results of an older one.
  it.each([
    [['stored', 'queued'], 'stored'],
    [['stored', 'running'], 'stored'],
    [['failed', 'stored', 'killed'], 'stored'],
    [['stored', 'storing'], 'storing'],
    [['queued', 'killed'], undefined],
  ])('runs in the phases %j (oldest first) show the stored run of %s', async (phases, shown) => {
    const entries = await Promise.all(phases.map(wireRun));
    const chid = 'stored_order';
    const model = new Model(fixture.session, chid);
    entries.forEach((entry, i) =>
      model.addRun(
        new ClassicRun(fixture.session, {
          ...entry,
          run_id: phases[i],
          sim_id: { ...entry.sim_id, chid },
          open_time: new Date(Date.UTC(2024, 0, 1 + i)).toISOString(),
        }),
      ),
    );
    expect(model.stored?.runId).toBe(shown);
    expect(model.hasStored).toBe(shown !== undefined);
  });
});

describe('stop and kill of a running instance', () => {
  it.each([
    ['stop', 'Stop'],
    ['kill', 'Kill'],
  ] as const)('%s asks first and sends the command only on OK', async (action, word) => {
    const running = runIn(service, 'running');
    const entry = await fixture.session.apiClient.run(running.run_id);
    const rep = new ClassicRun(fixture.session, entry).runningRep!;
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(false);
    service.requests.length = 0;
    await rep[action]();
    expect(confirm).toHaveBeenCalledWith(`${word} the running instance for ${running.chid}?`);
    expect(service.requests).toHaveLength(0);
    confirm.mockReturnValue(true);
    const close = running.close_ms;
    await rep[action]();
    expect(service.requests.map((r) => [r.method, r.path])).toEqual([
      ['PUT', `/v5/runs/${running.run_id}/${action}`],
    ]);
    // put the seeded run back as it was for the other tests
    running.close_ms = close;
    running.phase = 'running';
    confirm.mockRestore();
  });
});

describe('stopping from the Running pane', () => {
  it('shows the outcome, the reason of a refusal included, and follows the run', async () => {
    const running = runIn(service, 'running');
    const saved = { close_ms: running.close_ms, phase: running.phase };
    const { session } = await classicSession(service);
    await session.mList.syncDbRemote();
    const model = (await session.mList.models()).get(running.chid)!;
    expect(model.latestRun()?.storedRep).toBeUndefined();
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(false);
    expect(await model.commandRunning('stop')).toBeUndefined();
    confirm.mockReturnValue(true);
    const heard = vi.fn();
    model.updated.attach(heard);
    expect(await model.commandRunning('stop')).toBe(
      `The running instance for ${running.chid} is stopping.`,
    );
    // the service stores what the run made: the model now has it
    expect(heard).toHaveBeenCalled();
    expect(model.latestRun()?.isOpen).toBe(false);
    expect(model.stored?.runId).toBe(running.run_id);
    expect(await model.commandRunning('kill')).toBe(
      `Could not kill the running instance for ${running.chid}: Run ${running.run_id} has ended already.`,
    );
    Object.assign(running, saved);
    confirm.mockRestore();
  });
});

describe('Model.refreshFrom', () => {
  it('takes the runs, the local copy and the mark of a fresh reading, and tells of it', async () => {
    const entry = await wireRun('running');
    const chid = entry.sim_id.chid;
    const held = new Model(fixture.session, chid);
    held.addRun(new ClassicRun(fixture.session, entry));
    const fresh = new Model(fixture.session, chid);
    const stored = await wireRun('stored');
    const later = {
      ...stored,
      run_id: 'later',
      sim_id: { ...stored.sim_id, chid },
      open_time: '2099-01-01T00:00:00Z',
    };
    fresh.addRun(new ClassicRun(fixture.session, entry));
    fresh.addRun(new ClassicRun(fixture.session, later));
    fresh.deprecatedOverride = true;
    const heard = vi.fn();
    held.updated.attach(heard);
    held.refreshFrom(fresh);
    expect(heard).toHaveBeenCalledOnce();
    expect(held.latestRun()?.runId).toBe('later');
    expect(held.stored?.runId).toBe('later');
    expect(held.runs.size).toBe(2);
    expect(held.deprecated).toBe(true);
  });
});
