import { describe, expect, it } from 'vitest';
import { ProjectRecord } from '../../../core/projectRecord';
import { RunRecord } from '../../../core/runRecord';
import { wireProject, wireRun } from '../../../../tests/support/fakeRunService';
import {
  listedProjects,
  parseCents,
  projectNumberPattern,
  readProjectsSort,
  summariseProject,
  type ProjectSort,
} from './projectRules';
import { checkNewProject, numberProblem } from './NewProjectPage';

describe('projectNumberPattern', () => {
  it.each([
    ['10042', true],
    ['a', true],
    ['Mt.Lofty_2024-B', true],
    ['x'.repeat(32), true],
    ['x'.repeat(33), false],
    ['', false],
    ['with space', false],
    ['a/b', false],
    ['ünïcode', false],
    ['semi;colon', false],
  ])('%j matches: %s', (text, ok) => {
    expect(projectNumberPattern.test(text)).toBe(ok);
  });
});

describe('parseCents', () => {
  it.each([
    ['', { ok: true, cents: null }],
    ['   ', { ok: true, cents: null }],
    ['5000.50', { ok: true, cents: 500050 }],
    [' 12 ', { ok: true, cents: 1200 }],
    ['0', { ok: true, cents: 0 }],
    ['0.015', { ok: true, cents: 2 }],
    ['1e3', { ok: true, cents: 100000 }],
    ['-5', { ok: false }],
    ['-0.01', { ok: false }],
    ['abc', { ok: false }],
    ['12abc', { ok: false }],
    ['Infinity', { ok: false }],
    ['NaN', { ok: false }],
  ])('%j gives %j', (text, reading) => {
    expect(parseCents(text)).toEqual(reading);
  });
});

describe('the new project number field', () => {
  const rule = 'Letters, digits, “-”, “_” and “.”, up to 32 characters.';
  it.each([
    ['', undefined],
    ['10042', undefined],
    ['100 42', `Project numbers can't contain spaces. ${rule}`],
    ['100\t42', `Project numbers can't contain spaces. ${rule}`],
    ['a/b', rule],
    ['x'.repeat(33), rule],
  ])('%j: %j', (text, problem) => {
    expect(numberProblem(text)).toBe(problem);
  });
});

describe('checkNewProject', () => {
  it.each([
    [' 10042 ', '', '', { ok: true, number: '10042', softLimit: null, hardLimit: null }],
    ['10042', '', '100', { ok: true, number: '10042', softLimit: null, hardLimit: 10000 }],
    ['10042', '800', '1000', { ok: true, number: '10042', softLimit: 80000, hardLimit: 100000 }],
    ['10042', '1000', '1000', { ok: true, number: '10042', softLimit: 100000, hardLimit: 100000 }],
    [
      '1 2',
      '',
      '',
      {
        ok: false,
        error:
          'Project numbers can only use letters, digits, “-”, “_” and “.”, up to 32 characters.',
      },
    ],
    [
      '10042',
      '-5',
      '',
      { ok: false, error: 'Budget limits must be amounts in pounds, e.g. 5000 or 5000.50.' },
    ],
    [
      '10042',
      '',
      'abc',
      { ok: false, error: 'Budget limits must be amounts in pounds, e.g. 5000 or 5000.50.' },
    ],
    [
      '10042',
      '900',
      '800',
      { ok: false, error: "The soft limit can't be more than the hard limit." },
    ],
  ])('number %j, soft %j, hard %j', (number, soft, hard, check) => {
    expect(checkNewProject(number, soft, hard)).toEqual(check);
  });
});

const account = 'acct';

function run(id: string, chid: string, extra: Record<string, unknown> = {}): RunRecord {
  return new RunRecord(
    wireRun(account, id, Date.parse('2026-05-01T00:00:00Z'), {
      sim_id: { account_id: account, chid },
      ...extra,
    }),
  );
}

function project(id: string, number: string, extra: Record<string, unknown> = {}): ProjectRecord {
  return new ProjectRecord({ ...wireProject(id, number, null), ...extra });
}

describe('summariseProject', () => {
  it('counts distinct CHIDs: three runs of one CHID, one live, give 1, 1, 1', () => {
    const closed = { close_time: '2026-05-01T00:00:00Z' };
    const runs = [run('r1', 'fire', closed), run('r2', 'fire', closed), run('r3', 'fire')];
    expect(summariseProject(project('p1', '10042'), runs)).toMatchObject({
      running: 1,
      current: 1,
      total: 1,
    });
  });

  it('leaves out deprecated runs from current, other projects entirely, empty versions from models', () => {
    const v = (fds_version: string) => ({
      run_params: { instance_type: 'Cores1', model: 'fds', fds_version, core_count: 1, mem_gb: 4 },
    });
    const closed = { close_time: '2026-05-01T00:00:00Z' };
    const runs = [
      run('r1', 'a', { ...closed, ...v('6.9.1') }),
      run('r2', 'b', { ...closed, ...v(''), deprecated: '2026-05-02T00:00:00Z' }),
      run('r3', 'c', { ...closed, ...v('6.7.9') }),
      run('r4', 'd', { ...closed, ...v('6.9.1') }),
      run('r5', 'e', { project_number: 'other', ...v('5.5.3') }),
    ];
    expect(summariseProject(project('p1', '10042'), runs)).toMatchObject({
      running: 0,
      current: 3,
      total: 4,
      models: ['6.9.1', '6.7.9'],
    });
  });

  it('a project without runs has no counts, no models and no last opening', () => {
    expect(summariseProject(project('p1', '10042'), [])).toEqual({
      project: project('p1', '10042'),
      running: 0,
      current: 0,
      total: 0,
      models: [],
      lastOpened: undefined,
    });
  });
});

describe('readProjectsSort', () => {
  it.each([
    ['spent', 'spent'],
    ['recent', 'recent'],
    ['name', 'name'],
    ['bogus', 'storage'],
    [null, 'storage'],
  ])('stored %j reads as %j', (stored, sort) => {
    expect(readProjectsSort({ getItem: () => stored })).toBe(sort);
  });
});

describe('listedProjects', () => {
  const mib = 1024 * 1024;
  const projects = [
    project('p1', 'B-2', {
      title: 'Harbour',
      creation_date: '2024-01-01T00:00:00Z',
      spend: ['Gbp', 500],
      storage: { standard: 3 * mib, archived: 0 },
    }),
    project('p2', 'A-10', {
      title: null,
      creation_date: '2025-01-01T00:00:00Z',
      spend: null,
      storage: null,
    }),
    project('p3', 'C-3', {
      title: 'atrium',
      creation_date: '2023-01-01T00:00:00Z',
      spend: ['Gbp', 9000],
      storage: { standard: mib, archived: 5 * mib },
    }),
  ];
  const runs = [
    run('r1', 'x', { project_number: 'C-3', open_time: '2026-01-01T00:00:00Z' }),
    run('r2', 'y', { project_number: 'C-3', open_time: '2026-02-01T00:00:00Z' }),
    run('r3', 'z', { project_number: 'B-2', open_time: '2026-03-01T00:00:00Z' }),
  ];
  const summaries = projects.map((p) => summariseProject(p, runs));
  const numbers = (search: string, sort: ProjectSort) =>
    listedProjects(summaries, search, sort).map((s) => s.project.number);

  it.each<[ProjectSort, string[]]>([
    ['spent', ['C-3', 'B-2', 'A-10']],
    ['storage', ['B-2', 'C-3', 'A-10']],
    ['simulations', ['C-3', 'B-2', 'A-10']],
    ['name', ['A-10', 'C-3', 'B-2']],
    ['created', ['A-10', 'B-2', 'C-3']],
    ['recent', ['B-2', 'C-3', 'A-10']],
  ])('sorted by %s', (sort, expected) => {
    expect(numbers('', sort)).toEqual(expected);
  });

  it('searches title and number without regard to case', () => {
    expect(numbers('HARB', 'name')).toEqual(['B-2']);
    expect(numbers('c-3', 'name')).toEqual(['C-3']);
    expect(numbers('(a-10', 'name')).toEqual([]);
    expect(numbers('zzz', 'name')).toEqual([]);
  });
});
