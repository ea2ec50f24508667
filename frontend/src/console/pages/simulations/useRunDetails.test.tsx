import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiClient } from '../../../core/apiClient';
import { fakeFetch } from '../../../../tests/support/fakeFetch';
import type { RunEvent } from '../../lifecycle/buildTimeline';
import {
  pollMs,
  useRunActivity,
  useRunUsage,
  useSnapshotFiles,
  type DetailsApi,
} from './useRunDetails';

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

interface Pending<T> {
  runId: string;
  resolve: (value: T) => void;
  reject: (error: unknown) => void;
}

// An API whose answers the test gives, call by call.
function controlledApi() {
  const events: Pending<RunEvent[]>[] = [];
  const errTexts: (Pending<string> & { phase: string })[] = [];
  const runData: Pending<unknown>[] = [];
  const call = <T,>(list: Pending<T>[], runId: string) =>
    new Promise<T>((resolve, reject) => list.push({ runId, resolve, reject }));
  const api = {
    events: (runId: string) => call(events, runId),
    errText: (runId: string, phase: string) =>
      new Promise<string>((resolve, reject) => errTexts.push({ runId, phase, resolve, reject })),
    runData: (runId: string) => call(runData, runId),
    cpuLog: () => Promise.resolve(null),
    memLog: () => Promise.resolve(null),
    diskLog: () => Promise.resolve(null),
    latestSnapshot: vi.fn(),
    snapshotContents: vi.fn(),
    snapshotFile: vi.fn(),
  } as unknown as DetailsApi;
  return { api, events, errTexts, runData };
}

const started: RunEvent[] = [{ event: 'started', time: '2026-01-01T10:00:00Z' }];

describe('useRunActivity', () => {
  it('asks at once and every interval, with the phase of the run', async () => {
    const { api, events, errTexts } = controlledApi();
    renderHook(() => useRunActivity(api, 'run-poll', true, 1));
    expect(events.map((e) => e.runId)).toEqual(['run-poll']);
    expect(errTexts.map((e) => e.phase)).toEqual(['running']);
    await act(() => vi.advanceTimersByTimeAsync(pollMs - 1));
    expect(events).toHaveLength(1);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(events).toHaveLength(2);
  });

  it('asks the stored log of a closed run', () => {
    const { api, errTexts } = controlledApi();
    renderHook(() => useRunActivity(api, 'run-closed', false, 1));
    expect(errTexts.map((e) => e.phase)).toEqual(['storage']);
  });

  it('asks again at once when the cached runs change, and restarts the interval', async () => {
    const { api, events } = controlledApi();
    const { rerender } = renderHook(
      ({ version }) => useRunActivity(api, 'run-change', true, version),
      {
        initialProps: { version: 1 },
      },
    );
    await act(() => vi.advanceTimersByTimeAsync(pollMs - 1000));
    rerender({ version: 2 });
    expect(events).toHaveLength(2);
    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect(events).toHaveLength(2);
    await act(() => vi.advanceTimersByTimeAsync(pollMs - 1000));
    expect(events).toHaveLength(3);
  });

  it('stops when the run changes and drops the old run’s late answers', async () => {
    const { api, events, errTexts } = controlledApi();
    const { result, rerender } = renderHook(({ runId }) => useRunActivity(api, runId, true, 1), {
      initialProps: { runId: 'run-a' },
    });
    rerender({ runId: 'run-b' });
    await act(async () => {
      events[0].resolve(started);
      errTexts[0].resolve('from a\n');
    });
    expect(result.current).toEqual({ events: undefined, eventsKnown: false, logLines: undefined });
    await act(() => vi.advanceTimersByTimeAsync(pollMs));
    expect(events.map((e) => e.runId)).toEqual(['run-a', 'run-b', 'run-b']);
  });

  it('stops when unmounted', async () => {
    const { api, events } = controlledApi();
    const { unmount } = renderHook(() => useRunActivity(api, 'run-gone', true, 1));
    unmount();
    await act(() => vi.advanceTimersByTimeAsync(3 * pollMs));
    expect(events).toHaveLength(1);
  });

  it('counts the events as known after a failed attempt, and keeps the log tail', async () => {
    const { api, events, errTexts } = controlledApi();
    const { result } = renderHook(() => useRunActivity(api, 'run-fails', true, 1));
    await act(async () => {
      events[0].reject(new Error('500'));
      errTexts[0].resolve('one\n\ntwo  \n');
    });
    expect(result.current).toEqual({
      events: undefined,
      eventsKnown: true,
      logLines: ['one', 'two'],
    });
  });

  it('with the service’s client, keeps the log tail it had when the service stops taking the sign-in', async () => {
    let signedIn = true;
    fakeFetch((request) => {
      if (!signedIn) {
        const body = { id: 'e1', code: 'NotAuthorized', status: '401', title: 'Not signed in' };
        return { status: 401, statusText: 'Unauthorized', body };
      }
      return request.url.includes('/err?') ? { text: 'MPI Process 0 started\n' } : { body: {} };
    });
    const api = new ApiClient(undefined, { api_endpoint: 'https://api.test.example/v5' });
    const { result } = renderHook(() => useRunActivity(api, 'run-forgotten', true, 1));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(result.current.logLines).toEqual(['MPI Process 0 started']);
    signedIn = false;
    await act(() => vi.advanceTimersByTimeAsync(pollMs));
    expect(result.current.logLines).toEqual(['MPI Process 0 started']);
  });

  it('shows a run’s cached events at once when it is chosen again', async () => {
    const { api, events } = controlledApi();
    const { unmount } = renderHook(() => useRunActivity(api, 'run-again', true, 1));
    await act(async () => events[0].resolve(started));
    unmount();
    const { result } = renderHook(() => useRunActivity(api, 'run-again', true, 1));
    expect(result.current.events).toEqual(started);
    expect(result.current.eventsKnown).toBe(true);
  });
});

describe('useRunUsage', () => {
  it('reads the run data every interval only while active', async () => {
    const { api, runData } = controlledApi();
    const { rerender, result } = renderHook(({ active }) => useRunUsage(api, 'run-usage', active), {
      initialProps: { active: true },
    });
    await act(() => vi.advanceTimersByTimeAsync(pollMs));
    expect(runData).toHaveLength(2);
    expect(result.current.logsKnown).toBe(true);
    rerender({ active: false });
    await act(() => vi.advanceTimersByTimeAsync(3 * pollMs));
    expect(runData).toHaveLength(2);
  });

  it('drops run data answered for the previous run', async () => {
    const { api, runData } = controlledApi();
    const { rerender, result } = renderHook(({ runId }) => useRunUsage(api, runId, true), {
      initialProps: { runId: 'run-x' },
    });
    rerender({ runId: 'run-y' });
    await act(async () =>
      runData[0].resolve({
        start_time: 0,
        end_time: 10,
        time_steps: { values: [{ x: 5, y: '2026-01-01T10:00:00Z' }] },
      }),
    );
    expect(result.current.progress).toBeUndefined();
  });
});

describe('useSnapshotFiles', () => {
  it('lists the latest snapshot’s files, and none when there is no snapshot or it fails', async () => {
    vi.useRealTimers();
    const api = {
      latestSnapshot: vi.fn((runId: string) =>
        runId === 'none' ? Promise.resolve(null) : Promise.resolve('snap-1'),
      ),
      snapshotContents: vi.fn((runId: string) =>
        runId === 'broken'
          ? Promise.reject(new Error('404'))
          : Promise.resolve([
              { path: 'case.fds', size: 1 },
              { path: 'case.err', size: 2 },
            ]),
      ),
    } as unknown as DetailsApi;
    const listed = renderHook(() => useSnapshotFiles(api, 'ok', true));
    await vi.waitFor(() =>
      expect(listed.result.current).toEqual({
        snapshotId: 'snap-1',
        names: ['case.fds', 'case.err'],
      }),
    );
    const none = renderHook(() => useSnapshotFiles(api, 'none', true));
    await vi.waitFor(() =>
      expect(none.result.current).toEqual({ snapshotId: undefined, names: [] }),
    );
    const broken = renderHook(() => useSnapshotFiles(api, 'broken', true));
    await vi.waitFor(() =>
      expect(broken.result.current).toEqual({ snapshotId: 'snap-1', names: [] }),
    );
  });
});
