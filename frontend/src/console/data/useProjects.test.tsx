import { act, cleanup, renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ApiClient } from '../../core/apiClient';
import { ProjectRecord } from '../../core/projectRecord';
import { freshAccountId, wireProject } from '../../../tests/support/fakeRunService';
import { AuthContext, type AuthContextValue } from './AuthProvider';
import { notifyProjectsChanged, openCache, projectsLastSyncKey } from './cache';
import { projectRow } from './projectSync';
import { useProjects } from './useProjects';

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function renderProjects(accountId: string | undefined) {
  const value = (id: string | undefined): AuthContextValue => ({
    user: id === undefined ? null : { id: `user-${id}`, org: { account_id: id } },
    setAuth: () => {},
    api: new ApiClient(),
    logout: async () => {},
  });
  let current = value(accountId);
  const wrapper = ({ children }: { children: ReactNode }) => (
    <AuthContext.Provider value={current}>{children}</AuthContext.Provider>
  );
  const hook = renderHook(() => useProjects(), { wrapper });
  return {
    ...hook,
    switchTo: (id: string) => {
      current = value(id);
      hook.rerender();
    },
  };
}

// Writes what a project sync stores, and tells the listeners.
async function storeProjects(accountId: string, numbers: string[], stamp = true) {
  const db = await openCache(accountId);
  const tx = db.transaction(['projects', 'meta'], 'readwrite');
  await tx.objectStore('projects').clear();
  for (const n of numbers)
    await tx.objectStore('projects').put(projectRow(new ProjectRecord(wireProject(`p${n}`, n, n))));
  if (stamp) await tx.objectStore('meta').put({ key: projectsLastSyncKey, value: 1 });
  await tx.done;
}

const numbersOf = (projects: ProjectRecord[]) => projects.map((p) => p.number).sort();
const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 20)));

describe('useProjects', () => {
  it('without a signed-in account answers an empty list, not loaded', async () => {
    const { result } = renderProjects(undefined);
    await settle();
    expect(result.current).toEqual({ projects: [], loaded: false });
  });

  it('an account that never synced stays loading until a sync stores, even an empty list', async () => {
    const account = freshAccountId();
    const { result } = renderProjects(account);
    await settle();
    expect(result.current.loaded).toBe(false);
    const before = result.current.projects;
    await settle();
    expect(result.current.projects).toBe(before);

    await storeProjects(account, []);
    act(() => notifyProjectsChanged());
    await waitFor(() => expect(result.current.loaded).toBe(true));
    expect(result.current.projects).toEqual([]);
  });

  it.each([
    ['projects without a sync time', ['10042'], false],
    ['a sync time without projects', [], true],
  ])('the first read adopts %s', async (_name, numbers, stamp) => {
    const account = freshAccountId();
    await storeProjects(account, numbers, stamp);
    const { result } = renderProjects(account);
    await waitFor(() => expect(result.current.loaded).toBe(true));
    expect(numbersOf(result.current.projects)).toEqual(numbers);
  });

  it('reads again on every project change and answers loading after a switch until the other account is read', async () => {
    const [a, b] = [freshAccountId(), freshAccountId()];
    await storeProjects(a, ['10042']);
    await storeProjects(b, ['20001', '20002']);
    const view = renderProjects(a);
    await waitFor(() => expect(view.result.current.loaded).toBe(true));

    await storeProjects(a, ['10042', '10057']);
    act(() => notifyProjectsChanged());
    await waitFor(() =>
      expect(numbersOf(view.result.current.projects)).toEqual(['10042', '10057']),
    );

    view.switchTo(b);
    expect(view.result.current).toEqual({ projects: [], loaded: false });
    await waitFor(() => expect(view.result.current.loaded).toBe(true));
    expect(numbersOf(view.result.current.projects)).toEqual(['20001', '20002']);
  });

  it('a failed read writes "Failed to read the cached projects" and changes nothing', async () => {
    const account = freshAccountId();
    const newer = indexedDB.open(`vaskor.${account}`, 13);
    await new Promise((resolve) => newer.addEventListener('success', resolve));
    newer.result.close();
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { result } = renderProjects(account);
    await waitFor(() => expect(error).toHaveBeenCalled());
    expect(error.mock.calls[0][0]).toBe('Failed to read the cached projects');
    expect(result.current.loaded).toBe(false);
  });
});
