import { describe, expect, it } from 'vitest';
import { ProjectRecord } from '../../../core/projectRecord';
import { RunRecord, type RunEntryWire } from '../../../core/runRecord';
import {
  BoundedCache,
  distributionPath,
  fileKind,
  firstFile,
  firstOfEachChid,
  lastLogLines,
  progressSeries,
  runsInScope,
  simulationCountText,
  simulationItems,
  usageSeries,
} from './simulationData';

function run(id: string, chid: string, fields: Partial<RunEntryWire> = {}): RunRecord {
  return new RunRecord({
    run_id: id,
    sim_id: { account_id: 'a', chid },
    open_time: '2026-01-01T00:00:00Z',
    version: 1,
    manual_upload: false,
    running: { present: false },
    stored: { present: false },
    ...fields,
  } as RunEntryWire);
}

describe('simulationItems', () => {
  it('orders by CHID with numbers compared as numbers, the newest run of a CHID first', () => {
    const items = simulationItems([
      run('r-case2', 'case2', { close_time: '2026-01-02T00:00:00Z' }),
      run('r-case10', 'case10'),
      run('r-old', 'case1', { close_time: '2026-01-02T00:00:00Z' }),
      run('r-new', 'case1', { open_time: '2026-01-03T00:00:00Z' }),
    ]);
    expect(items.map((item) => item.id)).toEqual(['r-new', 'r-old', 'r-case2', 'r-case10']);
    expect(firstOfEachChid(items).map((item) => item.id)).toEqual(['r-new', 'r-case2', 'r-case10']);
  });

  it.each([
    [
      'closed, results stored',
      { close_time: '2026-01-02T00:00:00Z', stored: { present: true } },
      'complete',
    ],
    ['closed, no results stored', { close_time: '2026-01-02T00:00:00Z' }, 'noResults'],
    ['running copy present', { running: { present: true } }, 'running'],
    ['neither', {}, 'queued'],
  ] as const)('a run with %s is %s', (_, fields, status) => {
    expect(simulationItems([run('r', 'c', fields as Partial<RunEntryWire>)])[0].status).toBe(
      status,
    );
  });

  it('carries the description only when there is one, and the deprecated flag', () => {
    const [described, plain] = simulationItems([
      run('r1', 'a', { title: 'Atrium', deprecated: '2026-02-01T00:00:00Z' }),
      run('r2', 'b', { title: '' }),
    ]);
    expect(described).toMatchObject({ title: 'Atrium', deprecated: true });
    expect(plain).not.toHaveProperty('title');
    expect(plain.deprecated).toBe(false);
  });

  it('counts distinct CHIDs of runs not deprecated; the distribution takes every complete run', () => {
    const stored = { present: true };
    const items = simulationItems([
      run('r1', 'a', { close_time: '2026-01-02T00:00:00Z', stored }),
      run('r2', 'a', {
        close_time: '2026-01-03T00:00:00Z',
        deprecated: '2026-02-01T00:00:00Z',
        stored,
      }),
      // Closed without results: not complete.
      run('r5', 'd', { close_time: '2026-01-04T00:00:00Z' }),
      run('r3', 'b', { deprecated: '2026-02-01T00:00:00Z' }),
      run('r4', 'c'),
    ]);
    expect(simulationCountText(items)).toBe('3 simulations');
    expect(simulationCountText(items.slice(0, 2))).toBe('1 simulation');
    expect(distributionPath(items)).toBe('/distributions/new?runs=r2,r1');
  });
});

describe('runsInScope', () => {
  const runs = [
    run('r1', 'a', { project_number: '10' }),
    run('r2', 'b', { project_number: '11' }),
    run('r3', 'c', { project_number: '10' }),
  ];
  const projects = [new ProjectRecord({ id: 'p10', number: '10' })];

  it('keeps a project’s runs by its number, none for a project not listed', () => {
    expect(
      runsInScope(runs, { kind: 'project', projectId: 'p10' }, projects).map((r) => r.runId),
    ).toEqual(['r1', 'r3']);
    expect(runsInScope(runs, { kind: 'project', projectId: 'p99' }, projects)).toEqual([]);
  });

  it('keeps a workspace’s runs by CHID', () => {
    const scope = { kind: 'workspace' as const, workspaceId: 'w', chids: new Set(['b', 'c']) };
    expect(runsInScope(runs, scope, []).map((r) => r.runId)).toEqual(['r2', 'r3']);
  });
});

describe('files', () => {
  it.each([
    ['hrr.csv', 'csv'],
    ['DEVC.CSV', 'csv'],
    ['case.fds', 'text'],
    ['case.out', 'text'],
    ['a.b.err', 'text'],
    ['run.stdout', 'text'],
    ['run.stderr', 'text'],
    ['notes.TXT', 'text'],
    ['case.smv', 'bin'],
    ['Makefile', 'bin'],
  ])('%s is %s', (name, kind) => {
    expect(fileKind(name)).toBe(kind);
  });

  it('starts on the first .err file, else the first file', () => {
    expect(firstFile(['case.fds', 'case.ERR', 'x.err'])).toBe('case.ERR');
    expect(firstFile(['case.fds', 'hrr.csv'])).toBe('case.fds');
    expect(firstFile([])).toBeUndefined();
  });
});

describe('lastLogLines', () => {
  it('drops empty lines and trailing blanks and keeps the last ten', () => {
    expect(lastLogLines('a\n\n  b  \nc\n')).toEqual(['a', '  b', 'c']);
    const many = Array.from({ length: 14 }, (_, i) => `line ${i}`).join('\r\n');
    expect(lastLogLines(many)).toEqual(Array.from({ length: 10 }, (_, i) => `line ${i + 4}`));
  });
});

describe('progressSeries', () => {
  const steps = [
    { x: 0, y: '2026-01-01T10:00:00Z' },
    { x: 50, y: '2026-01-01T10:10:00Z' },
  ];

  it('plots the share of the simulated span against the wall time', () => {
    const series = progressSeries({ start_time: 0, end_time: 200, time_steps: { values: steps } });
    expect(series?.values.map((p) => [p.x.toISOString(), p.y])).toEqual([
      ['2026-01-01T10:00:00.000Z', 0],
      ['2026-01-01T10:10:00.000Z', 25],
    ]);
    expect(series).toMatchObject({ xName: 'Time', yName: 'Progress', yUnit: '%' });
  });

  it.each([
    ['null end time', { start_time: 0, end_time: null }],
    ['equal times', { start_time: 5, end_time: 5 }],
    ['no times', {}],
  ])('with %s every point is at 0', (_, times) => {
    const series = progressSeries({ ...times, time_steps: { values: steps } });
    expect(series?.values.map((p) => p.y)).toEqual([0, 0]);
  });

  it('gives none without steps', () => {
    expect(
      progressSeries({ start_time: 0, end_time: 1, time_steps: { values: [] } }),
    ).toBeUndefined();
    expect(progressSeries(null)).toBeUndefined();
  });

  it('reads a usage log with its unit, and none without values', () => {
    const log = { y_units: 'GiB', values: [{ x: new Date('2026-01-01T10:00:00Z'), y: 2.5 }] };
    expect(usageSeries(log)).toEqual({
      values: [{ x: new Date('2026-01-01T10:00:00Z'), y: 2.5 }],
      yUnit: 'GiB',
    });
    expect(usageSeries({ values: [] })).toBeUndefined();
    expect(usageSeries(null)).toBeUndefined();
  });

  it.each([
    // largest value, values as drawn, unit
    [[512, 1000], [512, 1000], 'B'],
    [[1024, 2048], [1, 2], 'KiB'],
    [[6_935_245_321, 3 * 1024 ** 3], [6_935_245_321 / 1024 ** 3, 3], 'GiB'],
    [[0, 5 * 1024 ** 2], [0, 5], 'MiB'],
  ])('draws a log in bytes %j in the largest unit its values reach', (bytes, drawn, unit) => {
    const at = (i: number) => new Date(Date.UTC(2026, 0, 1, 10, i));
    const log = { y_units: 'B', values: bytes.map((y, i) => ({ x: at(i), y })) };
    expect(usageSeries(log)).toEqual({
      values: drawn.map((y, i) => ({ x: at(i), y })),
      yUnit: unit,
    });
  });
});

describe('BoundedCache', () => {
  it('evicts the key written longest ago; a write makes its key the newest', () => {
    const cache = new BoundedCache<number>(3);
    cache.set('a', 1);
    cache.set('b', 2);
    cache.set('c', 3);
    cache.set('a', 10);
    cache.set('d', 4);
    expect(cache.get('b')).toBeUndefined();
    expect([cache.get('a'), cache.get('c'), cache.get('d'), cache.size]).toEqual([10, 3, 4, 3]);
  });
});
