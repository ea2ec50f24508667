import { describe, expect, it, vi } from 'vitest';
import { RequestCoalescer } from './requestCoalescer';

// A start function whose runs the test ends by hand.
function controlledStart() {
  const runs: { full: boolean; resolve: () => void; reject: (e: unknown) => void }[] = [];
  const start = vi.fn(
    (full: boolean) =>
      new Promise<void>((resolve, reject) => {
        runs.push({ full, resolve, reject });
      }),
  );
  return { start, runs };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('RequestCoalescer', () => {
  it('runs a request at once when nothing is in flight', async () => {
    const { start, runs } = controlledStart();
    const done = new RequestCoalescer().request(true, start);
    expect(runs.map((r) => r.full)).toEqual([true]);
    runs[0].resolve();
    await expect(done).resolves.toBeUndefined();
  });

  it.each([
    [[false, false, false], false],
    [[false, true, false], true],
    [[true, false, false], true],
  ])(
    'three requests %j while one runs become one later run (full: %s) shared by all three',
    async (flags, full) => {
      const coalescer = new RequestCoalescer();
      const first = controlledStart();
      coalescer.request(false, first.start);
      const waiting = flags.map(() => controlledStart());
      const promises = flags.map((flag, i) => coalescer.request(flag, waiting[i].start));
      expect(new Set(promises).size).toBe(1);
      await settle();
      expect(waiting.every((w) => w.runs.length === 0)).toBe(true);

      first.runs[0].resolve();
      await settle();
      // The last caller's start function performs the queued work, once.
      expect(waiting[0].start).not.toHaveBeenCalled();
      expect(waiting[1].start).not.toHaveBeenCalled();
      expect(waiting[2].runs.map((r) => r.full)).toEqual([full]);
      const failure = new Error('listing failed');
      waiting[2].runs[0].reject(failure);
      for (const promise of promises) await expect(promise).rejects.toBe(failure);
    },
  );

  it('runs the queued request even when the one in flight fails, and is free afterwards', async () => {
    const coalescer = new RequestCoalescer();
    const { start, runs } = controlledStart();
    const first = coalescer.request(false, start);
    const second = coalescer.request(false, start);
    runs[0].reject(new Error('network down'));
    await expect(first).rejects.toThrow('network down');
    await settle();
    expect(runs).toHaveLength(2);
    runs[1].resolve();
    await expect(second).resolves.toBeUndefined();

    const third = coalescer.request(true, start);
    expect(runs).toHaveLength(3);
    expect(runs[2].full).toBe(true);
    runs[2].resolve();
    await third;
  });

  it('queues a new request behind the one that was queued once that one runs', async () => {
    const coalescer = new RequestCoalescer();
    const { start, runs } = controlledStart();
    coalescer.request(false, start);
    const queued = coalescer.request(false, start);
    runs[0].resolve();
    await settle();
    expect(runs).toHaveLength(2);
    const later = coalescer.request(false, start);
    expect(later).not.toBe(queued);
    runs[1].resolve();
    await queued;
    await settle();
    expect(runs).toHaveLength(3);
    runs[2].resolve();
    await later;
  });
});
