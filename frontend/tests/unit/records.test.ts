import { describe, expect, it } from 'vitest';
import { DistributionRecord } from '../../src/core/distributionRecord';
import { ProjectRecord } from '../../src/core/projectRecord';
import {
  RunProgress,
  progressFigures,
  progressFraction,
  progressPercent,
} from '../../src/core/runProgress';
import { RunRecord, runEntry, type RunEntryWire } from '../../src/core/runRecord';

function wireRun(overrides: Partial<RunEntryWire> = {}): RunEntryWire {
  return {
    run_id: 'vkr-00000000000000aa',
    sim_id: { account_id: '12345678', chid: 'room_fire' },
    open_time: '2024-05-01T12:00:00+02:00',
    close_time: null,
    update_time: '2024-05-01T13:00:00Z',
    archived: null,
    username: 'alice',
    project_id: '6f1c2b9e-0000-4000-8000-000000000001',
    project_number: '10042',
    location: { Hetzner: '10.0.0.1' },
    open: true,
    version: 3,
    manual_upload: false,
    running: {
      present: true,
      sim: { start_time: 0, end_time: 600, last_time: 120 },
      wall: { start_time: '2024-05-01T12:01:00Z', last_time: '2024-05-01T12:30:00Z' },
    },
    stored: { present: false },
    no_archive: false,
    deprecated: null,
    run_params: {
      instance_type: 'Cores8',
      model: 'fds',
      fds_version: '6.9.1',
      core_count: 8,
      mem_gb: 32,
      n_processes: 8,
      n_threads: 1,
    },
    cost: ['Gbp', 250],
    title: 'Room fire',
    ...overrides,
  };
}

describe('RunRecord', () => {
  it.each([
    ['empty text', ''],
    ['null', null],
    ['missing', undefined],
  ])('a close time given as %s leaves the run open', (_, closeTime) => {
    const run = new RunRecord(wireRun({ close_time: closeTime }));
    expect(run.closeTime).toBeUndefined();
    expect(run.isOpen).toBe(true);
    expect(run.live).toBe(true);
  });

  it('a close time and an archive date make the run closed and archived', () => {
    const run = new RunRecord(
      wireRun({ close_time: '2024-05-02T00:00:00Z', archived: '2024-06-01T00:00:00Z' }),
    );
    expect(run.isOpen).toBe(false);
    expect(run.live).toBe(false);
    expect(run.isArchived).toBe(true);
    expect(new RunRecord(wireRun()).isArchived).toBe(false);
  });

  it.each([
    ['missing', undefined, false],
    ['null', null, false],
    ['a date text', '2024-07-01T00:00:00Z', '2024-07-01T00:00:00Z'],
  ])('deprecated %s is held as %s and written back so', (_, given, expected) => {
    const wire = wireRun();
    if (given === undefined) delete wire.deprecated;
    else wire.deprecated = given;
    const run = new RunRecord(wire);
    expect(run.deprecated).toBe(expected);
    expect(runEntry(run).deprecated).toBe(expected);
  });

  it('maps the wire members to its own names and leaves out location, open and cost', () => {
    const run = new RunRecord(wireRun());
    expect(run).toMatchObject({
      runId: 'vkr-00000000000000aa',
      accountId: '12345678',
      chid: 'room_fire',
      project: '10042',
      projectId: '6f1c2b9e-0000-4000-8000-000000000001',
      title: 'Room fire',
    });
    expect(run).not.toHaveProperty('location');
    expect(run).not.toHaveProperty('cost');
    expect(run).not.toHaveProperty('open');
  });

  it('writes the open time in UTC with milliseconds and leaves a missing close time without a value', () => {
    const row = runEntry(new RunRecord(wireRun()));
    expect(row.open_time).toBe('2024-05-01T10:00:00.000Z');
    expect(row.close_time).toBeUndefined();
    expect(row.project_id).toBe('6f1c2b9e-0000-4000-8000-000000000001');
    expect(Object.keys(row)).toEqual([
      'run_id',
      'sim_id',
      'open_time',
      'close_time',
      'archived',
      'update_time',
      'username',
      'project_id',
      'project_number',
      'version',
      'manual_upload',
      'running',
      'stored',
      'no_archive',
      'deprecated',
      'run_params',
      'title',
    ]);
  });

  it('gives back the same values when rebuilt from its row', () => {
    const first = new RunRecord(
      wireRun({ close_time: '2024-05-01T14:15:16.789+01:00', archived: '2024-06-01T00:00:00Z' }),
    );
    const again = new RunRecord(runEntry(first));
    expect(again).toEqual(first);
    expect(again.closeTime?.getTime()).toBe(Date.parse('2024-05-01T13:15:16.789Z'));
  });

  it.each([
    ['a missing open time', { open_time: undefined }],
    ['a null open time', { open_time: null }],
    ['an unreadable close time', { close_time: 'yesterday' }],
  ])('cannot be written back with %s', (_, overrides) => {
    expect(() => runEntry(new RunRecord(wireRun(overrides)))).toThrow(RangeError);
  });
});

describe('RunProgress', () => {
  const data = (values: { x: number | null; y: string | null }[], end: number | null = 100) => ({
    start_time: 0,
    end_time: end,
    time_steps: { values },
  });

  it('is built from local run data: first and last step', () => {
    const progress = RunProgress.fromRunData(
      data([
        { x: 1, y: '2024-01-01T10:00:00' },
        { x: 20, y: '2024-01-01T10:05:00' },
      ]),
    )!;
    expect(progress.sim).toEqual({ start_time: 0, last_time: 20, end_time: 100 });
    // texts without an offset are local time
    expect(progress.wall.start_time.getTime()).toBe(new Date(2024, 0, 1, 10, 0, 0).getTime());
    expect(progress.wall.last_time.getTime()).toBe(new Date(2024, 0, 1, 10, 5, 0).getTime());
    expect(progressFraction(progress)).toBeCloseTo(0.2);
    expect(progressPercent(progress)).toBeCloseTo(20);
  });

  it.each([
    ['an empty list', data([])],
    ['no end time', data([{ x: 1, y: '2024-01-01T10:00:00' }], null)],
    ['a last step without time', data([{ x: null, y: '2024-01-01T10:00:00' }])],
    ['no data at all', undefined],
  ])('is none for %s', (_, given) => {
    expect(RunProgress.fromRunData(given)).toBeUndefined();
  });

  it('is rebuilt from a stored clone of itself', () => {
    const progress = new RunProgress({
      sim: { start_time: 0, last_time: 5, end_time: 10 },
      wall: { start_time: '2024-01-01T10:00:00Z', last_time: '2024-01-01T10:05:00Z' },
    });
    const again = new RunProgress(structuredClone(progress));
    expect(again).toEqual(progress);
    expect(again.wall.last_time).toBeInstanceOf(Date);
  });

  it('cannot be built without wall-clock times', () => {
    expect(() => new RunProgress({ sim: { start_time: 0, last_time: 1, end_time: 2 } })).toThrow();
  });

  it.each([
    [{ start_time: 0, last_time: 150, end_time: 100 }, (f: number) => f > 1],
    [{ start_time: 10, last_time: 10, end_time: 10 }, (f: number) => !Number.isFinite(f)],
  ])('fraction of %o is not limited', (sim, check) => {
    const progress = new RunProgress({
      sim,
      wall: { start_time: '2024-01-01', last_time: '2024-01-01' },
    });
    expect(check(progressFraction(progress))).toBe(true);
  });

  it.each([
    [{ present: true, sim: { start_time: 0, last_time: 3, end_time: 9 } }, undefined],
    [{ present: false }, undefined],
    [
      {
        present: true,
        sim: { start_time: 0, last_time: 3, end_time: 9 },
        wall: { start_time: 'a', last_time: 'b' },
      },
      { current: 3, total: 9 },
    ],
  ])('figures of %o are %o', (presence, expected) => {
    expect(progressFigures(presence)).toEqual(expected);
  });
});

describe('ProjectRecord and DistributionRecord', () => {
  it('turns missing limits, spend and storage into null and keeps given ones', () => {
    const bare = new ProjectRecord({
      id: 'p1',
      number: '1',
      creation_date: '2024-01-01T00:00:00Z',
    });
    expect(bare).toMatchObject({ softLimit: null, hardLimit: null, spend: null, storage: null });
    expect(bare.title).toBeUndefined();
    const full = new ProjectRecord({
      id: 'p2',
      number: '2',
      title: 'Tunnel',
      creation_date: '2024-01-01T00:00:00Z',
      soft_limit: 1000,
      hard_limit: 2000,
      spend: ['Gbp', 1500],
      storage: { standard: 10, archived: 5 },
    });
    expect(full).toMatchObject({
      softLimit: 1000,
      hardLimit: 2000,
      spend: ['Gbp', 1500],
      title: 'Tunnel',
    });
    expect(full.created.toISOString()).toBe('2024-01-01T00:00:00.000Z');
  });

  it('dates a distribution without a creation date at the moment it is built', () => {
    const before = Date.now();
    const record = new DistributionRecord('12345678', {
      key: 'k1',
      name: 'Set',
      creation_date: '',
    });
    expect(record.created.getTime()).toBeGreaterThanOrEqual(before);
    expect(record.created.getTime()).toBeLessThanOrEqual(Date.now());
    expect(record.public).toBe(true);
    expect(record.id).toBe('k1');
    expect(record.shareUrl).toMatch(/\/distribution\/12345678\/k1$/);
  });
});
