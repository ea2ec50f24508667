import { describe, expect, it } from 'vitest';
import { ProjectRecord } from '../../../core/projectRecord';
import { RunRecord } from '../../../core/runRecord';
import { wireProject, wireRun } from '../../../../tests/support/fakeRunService';
import { budgetRows, recentlyCompleted, runningProgress, runningRuns } from './dashboardFigures';

const day = 24 * 3600 * 1000;
const openedAt = Date.parse('2026-06-10T12:00:00Z');

function run(id: string, extra: Record<string, unknown> = {}) {
  return new RunRecord(wireRun('a', id, openedAt - day, extra));
}

function project(id: string, extra: Record<string, unknown>) {
  return new ProjectRecord({ ...wireProject(id, `N${id}`, null), ...extra });
}

const wall = { start_time: '2026-06-10T10:00:00Z', last_time: '2026-06-10T11:00:00Z' };

describe('runningProgress', () => {
  it.each([
    ['half way', { present: true, sim: { start_time: 0, last_time: 50, end_time: 100 }, wall }, 50],
    ['rounded', { present: true, sim: { start_time: 0, last_time: 2, end_time: 3 }, wall }, 67],
    [
      'past the end',
      { present: true, sim: { start_time: 0, last_time: 130, end_time: 100 }, wall },
      100,
    ],
    [
      'below zero',
      { present: true, sim: { start_time: 0, last_time: -5, end_time: 100 }, wall },
      0,
    ],
    [
      'no wall clock',
      { present: true, sim: { start_time: 0, last_time: 50, end_time: 100 } },
      undefined,
    ],
    ['no simulation part', { present: true, wall }, undefined],
    [
      'not present',
      { present: false, sim: { start_time: 0, last_time: 50, end_time: 100 }, wall },
      undefined,
    ],
    [
      'zero end',
      { present: true, sim: { start_time: 0, last_time: 0, end_time: 0 }, wall },
      undefined,
    ],
  ])('%s', (_, running, expected) => {
    expect(runningProgress(run('r', { running }))).toBe(expected);
  });
});

describe('running runs', () => {
  it('lists the open runs by CHID', () => {
    const runs = [
      run('1', { sim_id: { account_id: 'a', chid: 'zeta' } }),
      run('2', { sim_id: { account_id: 'a', chid: 'alpha' }, close_time: '2026-06-09T00:00:00Z' }),
      run('3', { sim_id: { account_id: 'a', chid: 'beta' } }),
      run('4', { sim_id: { account_id: 'a', chid: 'Gamma' } }),
    ];
    const running = runningRuns(runs);
    expect(running.map((r) => r.chid)).toEqual(['beta', 'Gamma', 'zeta']);
  });
});

describe('recentlyCompleted', () => {
  it('keeps the runs completed within seven days of the opening, newest first', () => {
    const closedAgo = (id: string, ms: number, stored = { present: true }) =>
      run(id, { close_time: new Date(openedAt - ms).toISOString(), stored });
    const runs = [
      closedAgo('six days', 6 * day),
      closedAgo('eight days', 8 * day),
      closedAgo('exactly seven', 7 * day),
      closedAgo('one hour', 3600 * 1000),
      // Failed or killed: closed without results stored.
      closedAgo('two hours, no results', 2 * 3600 * 1000, { present: false }),
      run('open'),
    ];
    expect(recentlyCompleted(runs, openedAt).map((r) => r.runId)).toEqual([
      'one hour',
      'six days',
      'exactly seven',
    ]);
  });
});

describe('budgetRows', () => {
  it('gives shares of the soft limit, else the hard one, largest first', () => {
    const rows = budgetRows([
      project('over', { spend: ['Gbp', 1200], soft_limit: 1000, hard_limit: 5000 }),
      project('hard only', { spend: ['Gbp', 800], soft_limit: null, hard_limit: ['Gbp', 1000] }),
      project('under', { spend: ['Gbp', 100], soft_limit: ['Gbp', 1000], hard_limit: null }),
      project('no spend', { spend: null, soft_limit: 1000 }),
      project('no limit', { spend: ['Gbp', 100], soft_limit: null, hard_limit: null }),
      project('zero limit', { spend: ['Gbp', 100], soft_limit: 0, hard_limit: 1000 }),
    ]);
    expect(rows.map((r) => [r.project.id, r.percent, r.budget.level, r.budget.limit])).toEqual([
      ['over', 120, 'over', 1000],
      ['hard only', 80, 'near', 1000],
      ['under', 10, 'under', 1000],
    ]);
  });
});
