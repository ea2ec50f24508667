import { act, cleanup, renderHook, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { WorkspaceTab } from '../../core/workspaceTabs';
import { readSavedList } from '../data/savedLists';
import { useWorkspaceTabs } from './useWorkspaceTabs';

const p = (id: string): WorkspaceTab => ({ kind: 'project', id });
const w = (id: string): WorkspaceTab => ({ kind: 'workspace', id });

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

// A tabs client whose saves each wait for the test to settle them.
function tabsClient(load: () => Promise<WorkspaceTab[]>) {
  const saves: { tabs: WorkspaceTab[]; settle: (ok: boolean) => void }[] = [];
  const started: string[][] = [];
  return {
    saves,
    started,
    client: {
      workspaceTabs: vi.fn(load),
      setWorkspaceTabs: vi.fn(
        (tabs: WorkspaceTab[]) =>
          new Promise<WorkspaceTab[]>((resolve, reject) => {
            started.push(tabs.map((t) => t.id));
            saves.push({
              tabs,
              settle: (ok) => (ok ? resolve(tabs) : reject(new Error('503 Service Unavailable'))),
            });
          }),
      ),
    },
  };
}

describe('useWorkspaceTabs', () => {
  it('loads the tabs again each time the service tells who the user is, and saves after a load that worked', async () => {
    let away = true;
    const { client } = tabsClient(async () => {
      if (away) throw new TypeError('Load failed');
      return [p('a')];
    });
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { result, rerender } = renderHook(({ told }) => useWorkspaceTabs(client, 'u1', told), {
      initialProps: { told: { id: 'u1' } },
    });
    await waitFor(() => expect(result.current.loaded).toBe(true));
    expect(result.current.tabs).toEqual([]);
    away = false;
    rerender({ told: { id: 'u1' } });
    await waitFor(() => expect(result.current.tabs).toEqual([p('a')]));
    expect(client.workspaceTabs).toHaveBeenCalledTimes(2);
    act(() => result.current.setTabs([p('a'), p('b')]));
    await waitFor(() => expect(client.setWorkspaceTabs).toHaveBeenCalledTimes(1));
  });

  it('saves every change in order, one after the other, and goes on after a failed save', async () => {
    const { client, saves, started } = tabsClient(async () => [p('a')]);
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { result } = renderHook(() => useWorkspaceTabs(client, 'u1'));
    await waitFor(() => expect(result.current.loaded).toBe(true));
    expect(result.current.tabs).toEqual([p('a')]);

    act(() => result.current.setTabs([p('a'), p('b')]));
    act(() => result.current.setTabs([p('b')]));
    act(() => result.current.setTabs([]));
    expect(result.current.tabs).toEqual([]);
    await waitFor(() => expect(started).toEqual([['a', 'b']]));

    await act(async () => saves[0].settle(false));
    await waitFor(() => expect(started).toEqual([['a', 'b'], ['b']]));
    expect(console.error).toHaveBeenCalledWith('Failed to save workspace tabs', expect.any(Error));
    await act(async () => saves[1].settle(true));
    await waitFor(() => expect(started).toEqual([['a', 'b'], ['b'], []]));
  });

  it('never saves after a failed load, and counts the load as ended', async () => {
    const { client } = tabsClient(async () => {
      throw new Error('500 Internal Server Error');
    });
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { result } = renderHook(() => useWorkspaceTabs(client, 'u1'));
    await waitFor(() => expect(result.current.loaded).toBe(true));
    act(() => result.current.setTabs([p('x')]));
    expect(result.current.tabs).toEqual([p('x')]);
    await Promise.resolve();
    expect(client.setWorkspaceTabs).not.toHaveBeenCalled();
    expect(console.error).toHaveBeenCalledWith('Failed to load workspace tabs', expect.any(Error));
  });

  it('loads again for another user and is not loaded until that load ends', async () => {
    let finish: (tabs: WorkspaceTab[]) => void = () => {};
    const { client } = tabsClient(async () => [p('a')]);
    const { result, rerender } = renderHook(({ user }) => useWorkspaceTabs(client, user), {
      initialProps: { user: 'u1' as string | undefined },
    });
    await waitFor(() => expect(result.current.loaded).toBe(true));
    client.workspaceTabs.mockImplementation(
      () => new Promise<WorkspaceTab[]>((resolve) => (finish = resolve)),
    );
    rerender({ user: 'u2' });
    expect(result.current.loaded).toBe(false);
    // no save while the second user's tabs are not read
    act(() => result.current.setTabs([p('z')]));
    expect(client.setWorkspaceTabs).not.toHaveBeenCalled();
    await act(async () => finish([p('b')]));
    expect(result.current).toMatchObject({ loaded: true, tabs: [p('b')] });
  });

  // The service's answer on the next start: none (it cannot be reached), or
  // one that does not come.
  it.each([
    [
      'no answer',
      () => Promise.reject(new TypeError('Failed to fetch')),
      { tabs: [p('a'), w('b')], loaded: true },
    ],
    [
      'an answer still to come',
      () => new Promise<WorkspaceTab[]>(() => {}),
      { tabs: [p('a'), w('b')], loaded: false },
    ],
  ])(
    'a start with %s shows the tabs the service told on an earlier start, and saves nothing to it',
    async (_c, next, shown) => {
      vi.spyOn(console, 'error').mockImplementation(() => {});
      const first = tabsClient(async () => [p('a'), w('b')]);
      const earlier = renderHook(() => useWorkspaceTabs(first.client, 'u1', undefined, '40718825'));
      await waitFor(() => expect(earlier.result.current.loaded).toBe(true));
      await waitFor(async () =>
        expect(
          await readSavedList('workspaceTabs', { accountId: '40718825', userId: 'u1' }),
        ).toEqual([p('a'), w('b')]),
      );
      earlier.unmount();

      const { client } = tabsClient(next);
      const { result } = renderHook(() => useWorkspaceTabs(client, 'u1', undefined, '40718825'));
      await waitFor(() => expect(result.current).toMatchObject(shown));
      act(() => result.current.setTabs([p('a')]));
      await Promise.resolve();
      expect(client.setWorkspaceTabs).not.toHaveBeenCalled();
    },
  );

  it("keeps each change of the user's tabs for the next start", async () => {
    const { client, saves } = tabsClient(async () => [p('a')]);
    const owner = { accountId: '40718826', userId: 'u1' };
    const { result } = renderHook(() => useWorkspaceTabs(client, 'u1', undefined, '40718826'));
    await waitFor(() => expect(result.current.loaded).toBe(true));
    act(() => result.current.setTabs([w('c'), p('a')]));
    await waitFor(async () =>
      expect(await readSavedList('workspaceTabs', owner)).toEqual([w('c'), p('a')]),
    );
    await act(async () => saves[0].settle(true));
  });
});
