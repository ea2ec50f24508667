import { act, cleanup, renderHook, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { WorkspaceTab } from '../../core/workspaceTabs';
import { useWorkspaceTabs } from './useWorkspaceTabs';

const p = (id: string): WorkspaceTab => ({ kind: 'project', id });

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
});
