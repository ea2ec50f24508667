import { describe, expect, it } from 'vitest';
import { wireRun } from '../../tests/support/fakeRunService';
import { RunRecord } from './runRecord';
import {
  canDownloadResults,
  eventsAheadOfRecord,
  isComplete,
  runStatus,
  type RunStatus,
} from './runStatus';

const wall = { start_time: '2026-06-10T10:00:00Z', last_time: '2026-06-10T11:00:00Z' };
const progress = { present: true, sim: { start_time: 0, last_time: 50, end_time: 100 }, wall };
const closed = '2026-06-10T11:30:00Z';
const absent = { present: false };

const run = (extra: Record<string, unknown>) =>
  new RunRecord(wireRun('a', 'r', Date.parse('2026-06-10T12:00:00Z'), extra));
const events = (...names: string[]) => names.map((event) => ({ event, time: closed }));
const ran = events('created', 'queued', 'started', 'stopped');

describe('runStatus', () => {
  it.each<[string, Record<string, unknown>, { event: string }[] | undefined, RunStatus]>([
    [
      'closed with its results stored',
      { close_time: closed, stored: progress },
      undefined,
      'complete',
    ],
    [
      'closed, its results being stored',
      { close_time: closed, stored: { present: true } },
      ran,
      'complete',
    ],
    [
      'FDS stopped with an error: closed, nothing stored',
      { close_time: closed, stored: absent },
      ran,
      'noResults',
    ],
    ['closed without results, events not known', { close_time: closed }, undefined, 'noResults'],
    ['killed', { close_time: closed }, events('created', 'started', 'killed', 'stopped'), 'killed'],
    ['queued', {}, undefined, 'queued'],
    ['holding a machine, events not known', { running: { present: true } }, undefined, 'running'],
    [
      'holding a machine, not started by its events',
      { running: { present: true } },
      events('created', 'queued'),
      'queued',
    ],
    [
      'started by its events before its record shows a machine',
      {},
      events('queued', 'started'),
      'running',
    ],
  ])('%s', (_, extra, known, status) => {
    expect(runStatus(run(extra), known)).toBe(status);
  });

  it('counts as complete only a closed run with its results stored', () => {
    expect(isComplete(run({ close_time: closed, stored: progress }))).toBe(true);
    expect(isComplete(run({ close_time: closed, stored: absent }))).toBe(false);
    expect(isComplete(run({ stored: progress }))).toBe(false);
  });
});

describe('canDownloadResults', () => {
  // Closed with its stored copy listed: whether a snapshot of its results
  // exists yet is told by its events.
  const listed = { close_time: closed, stored: { present: true } };
  it.each<[string, Record<string, unknown>, string[] | undefined, boolean]>([
    ['stored, events not known', listed, undefined, true],
    ['stopped, storing not begun', listed, [], false],
    ['storing its results', listed, ['storage_started'], false],
    ['storing ended', listed, ['storage_started', 'storage_ended'], true],
    ['archived', listed, ['storage_started', 'storage_ended', 'archive'], true],
    ['closed without results', { close_time: closed }, ['storage_ended'], false],
    ['open', { stored: progress }, ['storage_started', 'storage_ended'], false],
  ])('%s', (_, extra, after, can) => {
    const known = after === undefined ? undefined : [...ran, ...events(...after)];
    expect(canDownloadResults(run(extra), known)).toBe(can);
  });

  it('leaves it to the record when the events tell of no stop', () => {
    expect(canDownloadResults(run(listed), [])).toBe(true);
    expect(canDownloadResults(run(listed), events('created', 'storage_started'))).toBe(true);
  });
});

describe('eventsAheadOfRecord', () => {
  it.each<[string, Record<string, unknown>, string[], boolean]>([
    ['open record, events stopped', { running: progress }, ['started', 'stopped'], true],
    ['queued record, events started', {}, ['queued', 'started'], true],
    ['running record, events started', { running: progress }, ['started'], false],
    ['starting record, events queued', { running: { present: true } }, ['queued'], false],
    ['closed record', { close_time: closed }, ['started', 'stopped'], false],
  ])('%s', (_, extra, names, ahead) => {
    expect(eventsAheadOfRecord(run(extra), events(...names))).toBe(ahead);
  });
});
