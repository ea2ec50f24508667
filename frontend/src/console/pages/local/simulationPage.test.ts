import { describe, expect, it } from 'vitest';
import { ProjectRecord } from '../../../core/projectRecord';
import { RunProgress } from '../../../core/runProgress';
import { RunRecord, type RunEntryWire } from '../../../core/runRecord';
import { localProgressText, simulationPageFor } from './simulationPage';

function run(id: string, chid: string, open: string, close?: string, project?: string) {
  return new RunRecord({
    run_id: id,
    sim_id: { account_id: 'a', chid },
    open_time: open,
    close_time: close ?? null,
    project_number: project ?? null,
    version: 1,
    manual_upload: false,
    running: { present: false },
    stored: { present: false },
  } as RunEntryWire);
}

const projects = [
  new ProjectRecord({ id: 'p-10', number: '10' }),
  new ProjectRecord({ id: 'p-20', number: '20' }),
];

describe('simulationPageFor', () => {
  it.each([
    [
      'no run of the CHID',
      [run('r1', 'OTHER', '2026-01-01T00:00:00Z', undefined, '10')],
      {
        reason: 'Not run on Vaskor yet',
      },
    ],
    [
      'the latest closed run',
      [
        run('r1', 'FIRE', '2026-01-01T00:00:00Z', '2026-01-05T00:00:00Z', '10'),
        run('r2', 'FIRE', '2026-01-02T00:00:00Z', '2026-01-03T00:00:00Z', '20'),
      ],
      { path: '/workspace/p-10/r1' },
    ],
    [
      'an open run by its open time',
      [
        run('r1', 'FIRE', '2026-01-01T00:00:00Z', '2026-01-05T00:00:00Z', '10'),
        run('r2', 'FIRE', '2026-01-06T00:00:00Z', undefined, '20'),
      ],
      { path: '/workspace/p-20/r2' },
    ],
    [
      'the first of equal times',
      [
        run('r1', 'FIRE', '2026-01-01T00:00:00Z', '2026-01-05T00:00:00Z', '20'),
        run('r2', 'FIRE', '2026-01-02T00:00:00Z', '2026-01-05T00:00:00Z', '10'),
      ],
      { path: '/workspace/p-20/r1' },
    ],
    [
      'a latest run without a project',
      [
        run('r1', 'FIRE', '2026-01-01T00:00:00Z', '2026-01-02T00:00:00Z', '10'),
        run('r2', 'FIRE', '2026-01-03T00:00:00Z', '2026-01-04T00:00:00Z'),
      ],
      { reason: "Its latest run isn't in a project" },
    ],
    [
      'a latest run of an unknown project',
      [run('r1', 'FIRE', '2026-01-01T00:00:00Z', '2026-01-02T00:00:00Z', '99')],
      { reason: "Its latest run isn't in a project" },
    ],
  ])('%s', (_name, runs, expected) => {
    expect(simulationPageFor('FIRE', runs, projects)).toEqual(expected);
  });
});

function progress(start: number, last: number, end: number) {
  return new RunProgress({
    sim: { start_time: start, last_time: last, end_time: end },
    wall: { start_time: '2026-01-01T10:00:00', last_time: '2026-01-01T10:05:00' },
  });
}

describe('localProgressText', () => {
  it.each([
    [undefined, '—'],
    [progress(0, 25, 100), '25%'],
    [progress(0, 33.6, 100), '34%'],
    [progress(0, 100, 100), '100%'],
    [progress(10, 10, 10), '—'],
    [progress(0, 5, 0), '—'],
  ])('%o reads %s', (value, text) => {
    expect(localProgressText(value)).toBe(text);
  });
});
