import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeRunService } from '../../../tests/support/fakeRunService';
import { cachedRuns, onRunsChanged } from './cache';
import { refreshRun, refreshRunUntil } from './refreshRun';

const t0 = Date.parse('2026-12-13T09:00:00Z');

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'], now: t0 });
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

// A run whose version goes up at every read; the times of the reads are kept.
function countingService() {
  const service = new FakeRunService();
  service.addRun('r1', t0);
  const reads: number[] = [];
  service.intercept = (request) => {
    if (request.path !== '/runs/r1') return undefined;
    reads.push(Date.now() - t0);
    service.addRun('r1', t0, { version: reads.length });
    return undefined;
  };
  return { service, reads };
}

describe('refreshRun', () => {
  it('stores the run read from the service, notifies and answers it', async () => {
    const { service } = countingService();
    const changes = vi.fn();
    const stop = onRunsChanged(changes);
    const run = await refreshRun(service.api, 'r1');
    stop();
    expect(run.version).toBe(1);
    expect((await cachedRuns(service.accountId)).map((r) => [r.runId, r.version])).toEqual([
      ['r1', 1],
    ]);
    expect(changes).toHaveBeenCalledTimes(1);
  });
});

describe('refreshRunUntil', () => {
  // Gaps of 3333.33 ms; the timers count whole milliseconds.
  it.each([
    ['holds at the first read', 1, [0], 1],
    ['holds at the third read', 3, [0, 3333, 6666], 3],
    ['never holds', 99, [0, 3333, 6666, 9999], 4],
  ])('a condition that %s', async (_name, holdsFrom, readTimes, version) => {
    const { service, reads } = countingService();
    const outcome = refreshRunUntil(service.api, 'r1', (run) => run.version >= holdsFrom);
    while (vi.getTimerCount() > 0 || reads.length < readTimes.length) {
      await vi.advanceTimersToNextTimerAsync();
      await new Promise((resolve) => setImmediate(resolve));
    }
    const run = await outcome;
    expect(reads.map(Math.round)).toEqual(readTimes);
    expect(run.version).toBe(version);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('spreads its reads over the span it is given', async () => {
    const { service, reads } = countingService();
    const outcome = refreshRunUntil(service.api, 'r1', () => false, 3, 1000);
    while (reads.length < 3) {
      await vi.advanceTimersToNextTimerAsync();
      await new Promise((resolve) => setImmediate(resolve));
    }
    await outcome;
    expect(reads).toEqual([0, 500, 1000]);
  });
});
