import { act, cleanup, renderHook, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { freshAccountId, wireRun } from '../../../tests/support/fakeRunService';
import { notifyRunsChanged, storeRuns, writeRunsLastSync } from './cache';
import { useCachedRuns } from './useCachedRuns';

afterEach(cleanup);

const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 20)));

describe('useCachedRuns', () => {
  it('an empty cache that never synced stays loading until a sync stores, even no runs', async () => {
    const account = freshAccountId();
    const { result } = renderHook(() => useCachedRuns(account));
    await settle();
    expect(result.current.loaded).toBe(false);

    await writeRunsLastSync(account, 5);
    act(() => notifyRunsChanged());
    await waitFor(() => expect(result.current.loaded).toBe(true));
    expect(result.current).toMatchObject({ runs: [], lastSync: 5 });
  });

  it.each([
    ['runs without a high-water mark', true, false],
    ['a high-water mark without runs', false, true],
  ])('the first read adopts %s', async (_name, withRun, withMark) => {
    const account = freshAccountId();
    if (withRun) await storeRuns(account, [wireRun(account, 'r1', 1000)]);
    if (withMark) await writeRunsLastSync(account, 7);
    const { result } = renderHook(() => useCachedRuns(account));
    await waitFor(() => expect(result.current.loaded).toBe(true));
    expect(result.current.runs.length).toBe(withRun ? 1 : 0);
  });

  it('answers loading after an account switch until the other account is read', async () => {
    const [a, b] = [freshAccountId(), freshAccountId()];
    await storeRuns(a, [wireRun(a, 'ra', 1000)]);
    await storeRuns(b, [wireRun(b, 'rb1', 1000), wireRun(b, 'rb2', 2000)]);
    const view = renderHook(({ id }) => useCachedRuns(id), { initialProps: { id: a } });
    await waitFor(() => expect(view.result.current.runs.length).toBe(1));
    view.rerender({ id: b });
    expect(view.result.current.loaded).toBe(false);
    await waitFor(() => expect(view.result.current.runs.length).toBe(2));
  });
});
