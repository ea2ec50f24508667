import { act, cleanup, renderHook, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ApiClient } from '../../core/apiClient';
import {
  createWorkspace,
  deleteWorkspace,
  deletedWorkspaceIds,
  onWorkspacesChanged,
  renameWorkspace,
  setWorkspaceProject,
  setWorkspaceSimulation,
  useWorkspaces,
  type WorkspaceItem,
} from './workspaces';
import { readSavedList } from './savedLists';

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

// A client whose calls the test answers; each method is a mock.
function stubApi(list: () => Promise<WorkspaceItem[]>) {
  const api = {
    workspaces: vi.fn(list),
    createWorkspace: vi.fn(async () => ({ id: 'w-new', name: 'New' })),
    renameWorkspace: vi.fn(async () => ({})),
    deleteWorkspace: vi.fn(async () => ({})),
    setWorkspaceProject: vi.fn(async () => ({})),
    setWorkspaceSimulation: vi.fn(async () => ({})),
  };
  return { api, client: api as unknown as ApiClient };
}

const ws = (id: string) => ({ id, name: `Workspace ${id}` });
const ids = (list: WorkspaceItem[]) => list.map((w) => w.id);

describe('workspace changes', () => {
  type Method = keyof ReturnType<typeof stubApi>['api'];
  const cases: [string, (api: ApiClient) => Promise<unknown>, Method, unknown[]][] = [
    ['create', (api) => createWorkspace(api, 'Reviews'), 'createWorkspace', ['Reviews']],
    [
      'rename',
      (api) => renameWorkspace(api, 'w1', 'Tunnels'),
      'renameWorkspace',
      ['w1', 'Tunnels'],
    ],
    [
      'include a project',
      (api) => setWorkspaceProject(api, 'w1', '10042', true),
      'setWorkspaceProject',
      ['w1', '10042', true],
    ],
    [
      'drop a project',
      (api) => setWorkspaceProject(api, 'w1', '10042', false),
      'setWorkspaceProject',
      ['w1', '10042', false],
    ],
    [
      'include a simulation',
      (api) => setWorkspaceSimulation(api, 'w1', 'atrium', 'include'),
      'setWorkspaceSimulation',
      ['w1', 'atrium', 'include'],
    ],
    [
      'exclude a simulation',
      (api) => setWorkspaceSimulation(api, 'w1', 'atrium', 'exclude'),
      'setWorkspaceSimulation',
      ['w1', 'atrium', 'exclude'],
    ],
    [
      'clear a membership',
      (api) => setWorkspaceSimulation(api, 'w1', 'atrium', undefined),
      'setWorkspaceSimulation',
      ['w1', 'atrium', undefined],
    ],
    ['delete', (api) => deleteWorkspace(api, 'w-gone'), 'deleteWorkspace', ['w-gone']],
  ];

  it.each(cases)('%s calls the client and then notifies', async (_name, change, method, args) => {
    const { api, client } = stubApi(async () => []);
    const listener = vi.fn();
    const stop = onWorkspacesChanged(listener);
    await change(client);
    stop();
    expect(api[method].mock.calls).toEqual([args]);
    expect(listener).toHaveBeenCalledTimes(1);
  });

  it.each(cases)('%s that fails notifies nobody', async (_name, change, method) => {
    const { api, client } = stubApi(async () => []);
    api[method].mockRejectedValue(new Error('Forbidden'));
    const listener = vi.fn();
    const stop = onWorkspacesChanged(listener);
    await expect(change(client)).rejects.toThrow('Forbidden');
    stop();
    expect(listener).not.toHaveBeenCalled();
  });

  it('create answers the created workspace; delete marks the id before notifying', async () => {
    const { client } = stubApi(async () => []);
    expect(await createWorkspace(client, 'New')).toEqual({ id: 'w-new', name: 'New' });
    const seen: boolean[] = [];
    const stop = onWorkspacesChanged(() => seen.push(deletedWorkspaceIds.has('w-marked')));
    await deleteWorkspace(client, 'w-marked');
    stop();
    expect(seen).toEqual([true]);
  });
});

describe('useWorkspaces', () => {
  it('loads the list for the user and is loaded once that load has ended', async () => {
    const { client } = stubApi(async () => [ws('a'), ws('b')]);
    const { result, rerender } = renderHook(() => useWorkspaces(client, 'u1'));
    expect(result.current).toEqual({ workspaces: [], loaded: false });
    await waitFor(() => expect(result.current.loaded).toBe(true));
    expect(ids(result.current.workspaces)).toEqual(['a', 'b']);
    const first = result.current.workspaces;
    rerender();
    expect(result.current.workspaces).toBe(first);
  });

  it('a failed first load ends loading with no workspaces; a failed later load keeps the list', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { api, client } = stubApi(async () => {
      throw new Error('Unavailable');
    });
    const { result } = renderHook(() => useWorkspaces(client, 'u1'));
    await waitFor(() => expect(result.current.loaded).toBe(true));
    expect(result.current.workspaces).toEqual([]);
    expect(error).toHaveBeenCalledWith('Failed to load workspaces', new Error('Unavailable'));

    api.workspaces.mockResolvedValueOnce([ws('a')]);
    await act(() => renameWorkspace(client, 'a', 'A'));
    await waitFor(() => expect(ids(result.current.workspaces)).toEqual(['a']));
    await act(() => renameWorkspace(client, 'a', 'A'));
    await waitFor(() => expect(api.workspaces).toHaveBeenCalledTimes(3));
    expect(ids(result.current.workspaces)).toEqual(['a']);
    expect(result.current.loaded).toBe(true);
  });

  it('a deleted workspace leaves the list at once and stays out when a later listing names it', async () => {
    let answer: (list: WorkspaceItem[]) => void = () => {};
    const { api, client } = stubApi(async () => [ws('x'), ws('keep'), ws('doomed')]);
    const { result } = renderHook(() => useWorkspaces(client, 'u1'));
    await waitFor(() => expect(result.current.loaded).toBe(true));
    api.workspaces.mockImplementationOnce(
      () => new Promise<WorkspaceItem[]>((resolve) => (answer = resolve)),
    );
    await act(() => deleteWorkspace(client, 'doomed'));
    expect(ids(result.current.workspaces)).toEqual(['x', 'keep']);
    await act(async () => answer([ws('x'), ws('keep'), ws('doomed')]));
    expect(ids(result.current.workspaces)).toEqual(['x', 'keep']);
  });

  it('another user is loading until their own list has loaded', async () => {
    let answer: (list: WorkspaceItem[]) => void = () => {};
    const { api, client } = stubApi(async () => [ws('mine')]);
    const { result, rerender } = renderHook(({ user }) => useWorkspaces(client, user), {
      initialProps: { user: 'u1' },
    });
    await waitFor(() => expect(result.current.loaded).toBe(true));
    api.workspaces.mockImplementationOnce(
      () => new Promise<WorkspaceItem[]>((resolve) => (answer = resolve)),
    );
    rerender({ user: 'u2' });
    expect(result.current).toEqual({ workspaces: [], loaded: false });
    await act(async () => answer([ws('theirs')]));
    expect(result.current).toEqual({ workspaces: [ws('theirs')], loaded: true });
  });

  it.each([
    ['no answer', () => Promise.reject(new TypeError('Failed to fetch')), true],
    ['an answer still to come', () => new Promise<WorkspaceItem[]>(() => {}), false],
  ])(
    'a start with %s shows the workspaces the service told on an earlier start',
    async (_c, next, loaded) => {
      vi.spyOn(console, 'error').mockImplementation(() => {});
      const first = stubApi(async () => [ws('a'), ws('b')]);
      const earlier = renderHook(() => useWorkspaces(first.client, 'u1', undefined, '40718825'));
      await waitFor(() => expect(earlier.result.current.loaded).toBe(true));
      await waitFor(async () =>
        expect(await readSavedList('workspaces', { accountId: '40718825', userId: 'u1' })).toEqual([
          ws('a'),
          ws('b'),
        ]),
      );
      earlier.unmount();

      const { client } = stubApi(next);
      const { result } = renderHook(() => useWorkspaces(client, 'u1', undefined, '40718825'));
      await waitFor(() =>
        expect(result.current).toEqual({ workspaces: [ws('a'), ws('b')], loaded }),
      );
    },
  );
});
