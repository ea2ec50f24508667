import { afterEach, describe, expect, it, vi } from 'vitest';
import { RunRecord, type RunEntryWire } from '../../../core/runRecord';
import { processError } from '../../../core/serviceErrors';
import {
  deprecateRun,
  endRun,
  moveRun,
  setDescription,
  takeSnapshot,
  type ActionsApi,
  type RunEffects,
} from './runActions';

afterEach(() => {
  vi.restoreAllMocks();
});

function record(fields: Partial<RunEntryWire>): RunRecord {
  return new RunRecord({
    run_id: 'r1',
    sim_id: { account_id: 'a', chid: 'ATRIUM' },
    open_time: '2026-01-01T00:00:00Z',
    version: 1,
    manual_upload: false,
    running: { present: true },
    stored: { present: false },
    ...fields,
  } as RunEntryWire);
}

// The service refusing with its error document, read as the client reads it.
const refusal = await processError(
  new Response(
    JSON.stringify({
      errors: [
        { status: '409', code: 'Other', title: 'Run closed', detail: 'Run r1 has ended already.' },
      ],
    }),
    { status: 409, statusText: 'Conflict' },
  ),
);

function fakes(reread: RunRecord, failing?: keyof ActionsApi) {
  const calls: unknown[][] = [];
  const answer = (name: keyof ActionsApi) =>
    vi.fn((...args: unknown[]) => {
      calls.push([name, ...args]);
      return name === failing ? Promise.reject(refusal) : Promise.resolve('ok');
    });
  const api = {
    takeSnapshot: answer('takeSnapshot'),
    stop: answer('stop'),
    kill: answer('kill'),
    deprecate: answer('deprecate'),
    setRunProject: answer('setRunProject'),
    setSimulationTitle: answer('setSimulationTitle'),
  } as unknown as ActionsApi;
  const conditions: boolean[] = [];
  const effects: RunEffects = {
    refreshRunUntil: vi.fn(async (_runId, condition) => {
      conditions.push(condition(reread));
      return reread;
    }),
    syncRunsInBackground: vi.fn(),
    syncRuns: vi.fn(() => Promise.resolve()),
  };
  return { api, effects, calls, conditions };
}

const closed = record({ close_time: '2026-01-02T00:00:00Z' });
const open = record({});
const deprecated = record({ deprecated: '2026-01-02T00:00:00Z' });
const moved = record({ project_number: '12' });

type Case = {
  name: string;
  act: (api: ActionsApi, effects: RunEffects) => Promise<string | undefined>;
  request: unknown[];
  failing: keyof ActionsApi;
  effect: RunRecord;
  noEffect: RunRecord;
  noEffectText: string;
  refusedText: string;
  console: string;
};

const cases: Case[] = [
  {
    name: 'stop',
    act: (api, fx) => endRun(api, fx, 'stop', 'r1', 'ATRIUM'),
    request: ['stop', 'r1'],
    failing: 'stop',
    effect: closed,
    noEffect: open,
    noEffectText: 'Failed to stop ATRIUM',
    refusedText: 'Failed to stop run: Run r1 has ended already.',
    console: 'Failed to stop run',
  },
  {
    name: 'kill',
    act: (api, fx) => endRun(api, fx, 'kill', 'r1', 'ATRIUM'),
    request: ['kill', 'r1'],
    failing: 'kill',
    effect: closed,
    noEffect: open,
    noEffectText: 'Failed to kill ATRIUM',
    refusedText: 'Failed to kill run: Run r1 has ended already.',
    console: 'Failed to kill run',
  },
  {
    name: 'deprecate',
    act: (api, fx) => deprecateRun(api, fx, 'r1', 'ATRIUM'),
    request: ['deprecate', 'r1'],
    failing: 'deprecate',
    effect: deprecated,
    noEffect: open,
    noEffectText: 'Failed to deprecate ATRIUM',
    refusedText: 'Failed to deprecate run: Run r1 has ended already.',
    console: 'Failed to deprecate run',
  },
  {
    name: 'move',
    act: (api, fx) => moveRun(api, fx, 'r1', 'ATRIUM', '12'),
    request: ['setRunProject', 'r1', '12'],
    failing: 'setRunProject',
    effect: moved,
    noEffect: open,
    noEffectText: 'Failed to move ATRIUM',
    refusedText: 'Failed to move the simulation to another project: Run r1 has ended already.',
    console: 'Failed to move simulation to project',
  },
];

describe.each(cases)('$name', (c) => {
  it('sends its request, waits for its effect and syncs in the background', async () => {
    const { api, effects, calls, conditions } = fakes(c.effect);
    expect(await c.act(api, effects)).toBeUndefined();
    expect(calls).toEqual([c.request]);
    expect(conditions).toEqual([true]);
    expect(effects.syncRunsInBackground).toHaveBeenCalledOnce();
  });

  it('names the CHID when the effect does not appear', async () => {
    const { api, effects, conditions } = fakes(c.noEffect);
    expect(await c.act(api, effects)).toBe(c.noEffectText);
    expect(conditions).toEqual([false]);
  });

  it('shows the service’s text of a refusal and reads nothing again', async () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { api, effects } = fakes(c.effect, c.failing);
    expect(await c.act(api, effects)).toBe(c.refusedText);
    expect(logged).toHaveBeenCalledWith(c.console, refusal);
    expect(effects.refreshRunUntil).not.toHaveBeenCalled();
    expect(effects.syncRunsInBackground).not.toHaveBeenCalled();
  });
});

describe('takeSnapshot', () => {
  it('asks for an upload of the run', async () => {
    const { api, calls } = fakes(open);
    expect(await takeSnapshot(api, 'r1')).toBeUndefined();
    expect(calls).toEqual([['takeSnapshot', 'r1']]);
  });

  it('logs and shows a failure', async () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { api } = fakes(open, 'takeSnapshot');
    expect(await takeSnapshot(api, 'r1')).toBe(
      'Failed to take snapshot: Run r1 has ended already.',
    );
    expect(logged).toHaveBeenCalledWith('Failed to take snapshot', refusal);
  });
});

describe('setDescription', () => {
  it('sends the trimmed text and waits for a sync', async () => {
    const { api, effects, calls } = fakes(open);
    expect(await setDescription(api, effects, 'ATRIUM', '  Atrium fire  ')).toBeUndefined();
    expect(calls).toEqual([['setSimulationTitle', 'ATRIUM', 'Atrium fire']]);
    expect(effects.syncRuns).toHaveBeenCalledOnce();
  });

  it('names the CHID when refused, without syncing', async () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { api, effects } = fakes(open, 'setSimulationTitle');
    expect(await setDescription(api, effects, 'ATRIUM', 'x')).toBe(
      'Failed to set the description of ATRIUM: Run r1 has ended already.',
    );
    expect(logged).toHaveBeenCalledWith('Failed to set simulation title', refusal);
    expect(effects.syncRuns).not.toHaveBeenCalled();
  });
});
