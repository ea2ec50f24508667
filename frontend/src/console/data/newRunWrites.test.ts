import { describe, expect, it, vi } from 'vitest';
import { freshAccountId, wireRun } from '../../../tests/support/fakeRunService';
import { cachedRuns, storeRuns } from './cache';
import { NewRunWrites } from './newRunWrites';

describe('NewRunWrites', () => {
  // A long listing's writes may end well after its pages: each one ended is
  // the sync getting on, which keeps the watchdog from abandoning it.
  it('tells after each page write has ended, and answers the held rows in listing order', async () => {
    const account = freshAccountId();
    const row = (id: string, ms: number) => wireRun(account, id, ms);
    await storeRuns(account, [row('h1', 1000), row('h2', 2000)]);
    const written = vi.fn();
    const writes = new NewRunWrites(account, written);
    writes.write([row('n1', 1100), row('h2', 2100)]);
    writes.write([]);
    writes.write([row('h1', 1200), row('n2', 2200), row('n1', 1300)]);
    expect(written).not.toHaveBeenCalled();
    const { held, rewritten } = await writes.held();
    expect(written).toHaveBeenCalledTimes(2);
    expect(held).toEqual([row('h2', 2100), row('h1', 1200), row('n1', 1300)]);
    expect(rewritten).toEqual([]);
    writes.keep();
    const stored = await cachedRuns(account);
    expect(stored.map((run) => [run.runId, run.updateTime?.getTime()])).toEqual([
      ['h1', 1000],
      ['h2', 2000],
      ['n1', 1100],
      ['n2', 2200],
    ]);
  });
});
