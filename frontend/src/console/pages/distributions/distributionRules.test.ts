import { describe, expect, it, vi } from 'vitest';
import type { ApiClient } from '../../../core/apiClient';
import { DistributionRecord } from '../../../core/distributionRecord';
import { ProjectRecord } from '../../../core/projectRecord';
import { RunRecord } from '../../../core/runRecord';
import { wireProject, wireRun } from '../../../../tests/support/fakeRunService';
import {
  candidateRuns,
  createDistribution,
  distributionsPage,
  matchingRuns,
  runProjectLabel,
  searchableRuns,
  selectedChids,
  selectedFromQuery,
} from './distributionRules';

const base = Date.parse('2026-06-01T00:00:00Z');

function run(id: string, chid: string, closedMinute: number | null, extra = {}) {
  return new RunRecord(
    wireRun('a', id, base, {
      sim_id: { account_id: 'a', chid },
      close_time:
        closedMinute === null ? null : new Date(base + closedMinute * 60000).toISOString(),
      stored: { present: closedMinute !== null },
      ...extra,
    }),
  );
}

function distributions(count: number) {
  return Array.from(
    { length: count },
    (_, i) =>
      new DistributionRecord('a', {
        key: `d${i}`,
        creation_date: new Date(base + i * 60000).toISOString(),
      }),
  );
}

describe('distributionsPage', () => {
  it.each([
    [0, 0, 0, 1, 0],
    [41, 0, 0, 3, 20],
    [41, 2, 2, 3, 1],
    [41, 9, 2, 3, 1],
    [20, 1, 0, 1, 20],
  ])(
    '%i distributions asked for page %i show page %i of %i with %i',
    (n, asked, page, count, shown) => {
      const result = distributionsPage(distributions(n), asked);
      expect([result.page, result.pageCount, result.shown.length]).toEqual([page, count, shown]);
    },
  );

  it('puts the ones without a creation date last, in the order listed', () => {
    const undated = ['u1', 'u2'].map(
      (key) => new DistributionRecord('12345678', { key, name: key, creation_date: null }),
    );
    const all = [undated[0], ...distributions(2), undated[1]];
    expect(distributionsPage(all, 0).shown.map((d) => d.id)).toEqual(['d1', 'd0', 'u1', 'u2']);
  });

  it('puts the newest first', () => {
    expect(distributionsPage(distributions(3), 0).shown.map((d) => d.id)).toEqual([
      'd2',
      'd1',
      'd0',
    ]);
  });
});

describe('selectedFromQuery', () => {
  it.each([
    ['?runs=a,,b', ['a', 'b']],
    ['?runs=', []],
    ['', []],
    ['?other=1&runs=x', ['x']],
  ])('%s', (search, ids) => expect(selectedFromQuery(search)).toEqual(ids));
});

describe('candidateRuns and selectedChids', () => {
  const runs = [
    run('old', 'hall', 1),
    run('open', 'hall', null),
    run('new', 'hall', 5),
    run('gone', 'atrium', 9, { deprecated: '2026-06-02T00:00:00Z' }),
    run('mid', 'car_park', 3),
  ];

  it('offers completed runs that are not deprecated, the last to close first', () => {
    expect(candidateRuns(runs).map((r) => r.runId)).toEqual(['new', 'mid', 'old']);
  });

  it('sends each CHID once, in the candidates order, and nothing for unknown ids', () => {
    const candidates = candidateRuns(runs);
    expect(selectedChids(candidates, new Set(['old', 'mid', 'new', 'open', 'gone', 'zz']))).toEqual(
      ['hall', 'car_park'],
    );
    expect(selectedChids(candidates, new Set(['zz', 'open']))).toEqual([]);
  });
});

describe('the picker search', () => {
  const projects = [new ProjectRecord(wireProject('p1', '10042', 'Harbour fire'))];
  const runs = [
    run('r1', 'Hall_A', 5, { project_number: '10042' }),
    run('r2', 'Hall_A', 4, { project_number: '10042' }),
    run('r3', 'Tunnel', 3, { project_number: '777' }),
    run('r4', 'loose', 2, { project_number: null }),
  ];
  const label = (r: RunRecord) => runProjectLabel(r, projects);

  it('labels a run by its loaded project, else its number, else not at all', () => {
    expect(runs.map(label)).toEqual([
      'Harbour fire (10042)',
      'Harbour fire (10042)',
      '777',
      undefined,
    ]);
  });

  it.each([
    ['  hall_a ', ['r1']],
    ['HARBOUR', ['r1']],
    ['77', ['r3']],
    ['', []],
    ['   ', []],
    ['nothing', []],
  ])('%j matches %j', (query, ids) => {
    expect(matchingRuns(searchableRuns(runs), query, label).map((r) => r.runId)).toEqual(ids);
  });
});

describe('createDistribution', () => {
  const body = { name: 'Set', project: '10042', chids: ['a', 'b'] };

  function apiAnswering(response: Response) {
    return { request: vi.fn(() => Promise.resolve(response)) };
  }

  it('posts the name, project and CHIDs to the organisation', async () => {
    const api = apiAnswering(new Response('{}', { status: 201 }));
    await createDistribution(api as unknown as ApiClient, 'acct', body);
    expect(api.request).toHaveBeenCalledWith('/orgs/acct/distributions', {
      method: 'POST',
      body: JSON.stringify(body),
    });
  });

  it.each([
    [
      'the first error title',
      new Response(JSON.stringify({ errors: [{ title: 'No completed run' }, { title: 'x' }] }), {
        status: 400,
      }),
      'No completed run',
    ],
    [
      'the status without a title',
      new Response('{"errors":[]}', { status: 409 }),
      "Couldn't create the distribution (409).",
    ],
    [
      'the status for a body that is not JSON',
      new Response('<html>', { status: 502 }),
      "Couldn't create the distribution (502).",
    ],
    [
      'a 3xx answer',
      new Response(null, { status: 304 }),
      "Couldn't create the distribution (304).",
    ],
  ])('fails with %s', async (_, response, text) => {
    await expect(
      createDistribution(apiAnswering(response) as unknown as ApiClient, 'acct', body),
    ).rejects.toThrow(text);
  });
});
