import { describe, expect, it } from 'vitest';
import { wireRun } from '../../tests/support/fakeRunService';
import { holdsMachine, resourcesInUse } from './resourcesInUse';
import { RunRecord } from './runRecord';

const updated = Date.parse('2026-06-10T12:00:00Z');
const wall = { start_time: '2026-06-10T10:00:00Z', last_time: '2026-06-10T11:00:00Z' };
const progress = { present: true, sim: { start_time: 0, last_time: 50, end_time: 100 }, wall };
const closed = '2026-06-10T11:30:00Z';

function run(extra: Record<string, unknown>, params = { core_count: 8, mem_gb: 32 }) {
  return new RunRecord(
    wireRun('a', 'r', updated, {
      ...extra,
      run_params: { ...wireRun('a', 'r', 0).run_params, ...params },
    }),
  );
}

describe('holdsMachine', () => {
  it.each([
    ['queued: open, no running copy yet', { running: { present: false } }, false],
    ['starting: open, running copy without progress', { running: { present: true } }, true],
    ['under way', { running: progress }, true],
    ['deprecated while under way', { running: progress, deprecated: closed }, true],
    ['closed, its running copy still storing', { running: progress, close_time: closed }, false],
    ['closed and stored', { stored: progress, close_time: closed }, false],
    ['killed before it started', { close_time: closed }, false],
  ])('%s', (_, extra, expected) => {
    expect(holdsMachine(run(extra))).toBe(expected);
  });
});

describe('resourcesInUse', () => {
  it('sums the cores and memory of the runs that hold a machine, missing figures as 0', () => {
    const runs = [
      run({ running: progress }, { core_count: 16, mem_gb: 64 }),
      run({ running: { present: true } }, { core_count: 4, mem_gb: 6 }),
      run({ running: { present: false } }, { core_count: 8, mem_gb: 32 }),
      run({ running: progress, close_time: closed }, { core_count: 32, mem_gb: 128 }),
      new RunRecord({
        ...wireRun('a', 'no-params', updated),
        running: progress,
        run_params: undefined as never,
      }),
    ];
    expect(resourcesInUse(runs)).toEqual({ cores: 16 + 4, memory: 64 + 6 });
  });
});
