import { describe, expect, it } from 'vitest';
import { RunRecord, type RunEntryWire } from '../../../core/runRecord';
import {
  candidateSimulations,
  editorRows,
  membershipOf,
  readWorkspaceDetails,
  removalMembership,
  workspaceSummary,
} from './workspaceDetails';

const details = readWorkspaceDetails({
  id: 'w1',
  name: 'Reviews',
  project_numbers: ['10', '11'],
  included_chids: ['both', 'alone'],
  excluded_chids: ['both', 'left_out'],
  simulations: [
    { chid: 'both', project_number: '10' },
    { chid: 'alone', project_number: '12' },
    { chid: 'whole', project_number: '10' },
  ],
});

function run(chid: string, open: string, fields: Partial<RunEntryWire> = {}): RunRecord {
  return new RunRecord({
    run_id: `${chid}-${open}`,
    sim_id: { account_id: 'a', chid },
    open_time: open,
    version: 1,
    manual_upload: false,
    running: { present: false },
    stored: { present: false },
    ...fields,
  } as RunEntryWire);
}

describe('membership', () => {
  it.each([
    ['both', 'included'],
    ['left_out', 'excluded'],
    ['whole', 'project'],
    ['stranger', 'out'],
  ])('%s is %s', (chid, membership) => {
    expect(membershipOf(details, chid)).toBe(membership);
  });

  it('excludes what a whole project brings in, and clears a single inclusion', () => {
    expect(removalMembership(details, 'whole')).toBe('exclude');
    expect(removalMembership(details, 'alone')).toBeUndefined();
  });
});

describe('workspaceSummary', () => {
  it.each([
    [
      { simulations: [{ chid: 'a' }], project_numbers: ['1', '2'] },
      '1 simulation, 2 whole projects',
    ],
    [
      { simulations: [{ chid: 'a' }, { chid: 'b' }], project_numbers: ['1'] },
      '2 simulations, 1 whole project',
    ],
    [{ simulations: [] }, '0 simulations'],
  ])('%j reads %s', (wire, text) => {
    expect(workspaceSummary(readWorkspaceDetails(wire))).toBe(text);
  });
});

describe('editor rows', () => {
  it('takes the latest run of each CHID by open time, the first on a tie, in numeric order', () => {
    const candidates = candidateSimulations([
      run('case10', '2026-01-01T00:00:00Z'),
      run('case2', '2026-01-01T00:00:00Z', { title: 'first', project_number: '10' }),
      run('case2', '2026-01-01T00:00:00Z', { title: 'tie' }),
      run('case2', '2025-12-01T00:00:00Z', { title: 'older' }),
    ]);
    expect(candidates).toEqual([
      { chid: 'case2', project: '10', description: 'first' },
      { chid: 'case10', project: undefined },
    ]);
  });

  it('lists the members without search, and at most 50 of the matches with it', () => {
    const many = Array.from({ length: 120 }, (_, i) => ({ chid: `room_${i}`, project: '20' }));
    const candidates = [
      { chid: 'whole', project: '10' },
      { chid: 'stranger', project: '30', description: 'Warehouse' },
      ...many,
    ];
    expect(editorRows(details, candidates, '  ').rows.map((c) => c.chid)).toEqual(['whole']);
    expect(editorRows(details, candidates, 'WAREHOUSE').rows.map((c) => c.chid)).toEqual([
      'stranger',
    ]);
    expect(editorRows(details, candidates, ' 30 ').rows.map((c) => c.chid)).toEqual([
      'stranger',
      'room_30',
    ]);
    const rooms = editorRows(details, candidates, 'room');
    expect([rooms.rows.length, rooms.total]).toEqual([50, 120]);
  });
});
