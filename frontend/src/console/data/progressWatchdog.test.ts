import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { withProgressWatchdog, type ProgressControl } from './progressWatchdog';

const message = 'Run sync made no progress for 60s, so it was abandoned';

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

function hangingWork() {
  let control: ProgressControl | undefined;
  let finish: (value: string) => void = () => {};
  const work = (given: ProgressControl) => {
    control = given;
    return new Promise<string>((resolve) => {
      finish = resolve;
    });
  };
  return { work, control: () => control!, finish: (value: string) => finish(value) };
}

describe('withProgressWatchdog', () => {
  it('abandons work that reports no progress for 60 s, aborting its signal with the same error', async () => {
    const hanging = hangingWork();
    const outcome = withProgressWatchdog(hanging.work);
    const seen = outcome.catch((error: unknown) => error);
    await vi.advanceTimersByTimeAsync(59999);
    expect(hanging.control().signal.aborted).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    const error = await seen;
    expect(error).toBeInstanceOf(Error);
    expect((error as Error).message).toBe(message);
    expect(hanging.control().signal.aborted).toBe(true);
    expect(hanging.control().signal.reason).toBe(error);
    expect(() => hanging.control().signal.throwIfAborted()).toThrow(message);
  });

  it('each progress report gives the work another 60 s', async () => {
    const hanging = hangingWork();
    const outcome = withProgressWatchdog(hanging.work);
    for (let i = 0; i < 5; i++) {
      await vi.advanceTimersByTimeAsync(50000);
      hanging.control().progress();
    }
    await vi.advanceTimersByTimeAsync(59000);
    hanging.finish('done');
    await expect(outcome).resolves.toBe('done');
    expect(hanging.control().signal.aborted).toBe(false);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('passes on the failure of the work and clears its timer', async () => {
    const outcome = withProgressWatchdog(() => Promise.reject(new Error('503')));
    await expect(outcome).rejects.toThrow('503');
    expect(vi.getTimerCount()).toBe(0);
  });

  it('progress reported after the watchdog fired starts no new timer', async () => {
    const hanging = hangingWork();
    withProgressWatchdog(hanging.work).catch(() => {});
    await vi.advanceTimersByTimeAsync(60000);
    hanging.control().progress();
    expect(vi.getTimerCount()).toBe(0);
  });
});
