// The organisation's workspaces: the changes this page makes, their
// notification, and the list hook the frame and the workspace pages share.
import { useEffect, useMemo, useState } from 'react';
import type { ApiClient } from '../../core/apiClient';
import { ChangeListeners, type Listener } from '../../core/changeListeners';
import { keepList, useListOwner, useSavedList } from './savedLists';

export interface WorkspaceItem {
  id: string;
  name: string;
  [member: string]: unknown;
}

export type SimulationMembership = 'include' | 'exclude';

const workspaceListeners = new ChangeListeners();

// Workspaces deleted from this page stay out of every list, even when a later
// listing still names them.
export const deletedWorkspaceIds = new Set<string>();

export function onWorkspacesChanged(listener: Listener): () => void {
  return workspaceListeners.subscribe(listener);
}

export async function createWorkspace(api: ApiClient, name: string): Promise<WorkspaceItem> {
  // The body is the name itself.
  const created = await api.createWorkspace<WorkspaceItem>(name);
  workspaceListeners.notify();
  return created;
}

export async function renameWorkspace(api: ApiClient, id: string, name: string): Promise<void> {
  await api.renameWorkspace(id, name);
  workspaceListeners.notify();
}

export async function deleteWorkspace(api: ApiClient, id: string): Promise<void> {
  await api.deleteWorkspace(id);
  deletedWorkspaceIds.add(id);
  workspaceListeners.notify();
}

export async function setWorkspaceProject(
  api: ApiClient,
  id: string,
  projectNumber: string,
  include: boolean,
): Promise<void> {
  await api.setWorkspaceProject(id, projectNumber, include);
  workspaceListeners.notify();
}

// Without a membership the simulation's own entry is removed.
export async function setWorkspaceSimulation(
  api: ApiClient,
  id: string,
  chid: string,
  membership: SimulationMembership | undefined,
): Promise<void> {
  // The body is the membership text itself.
  await api.setWorkspaceSimulation(id, chid, membership);
  workspaceListeners.notify();
}

const withoutDeleted = (list: WorkspaceItem[]) =>
  list.filter((workspace) => !deletedWorkspaceIds.has(workspace.id));

interface LoadedList {
  userId: string;
  workspaces: WorkspaceItem[];
  loaded: boolean;
  // Whether the list is the service's (a failed first load has none).
  fromService: boolean;
}

const isWorkspace = (value: unknown): value is WorkspaceItem =>
  typeof (value as Partial<WorkspaceItem> | null)?.id === 'string' &&
  typeof (value as Partial<WorkspaceItem> | null)?.name === 'string';

const noWorkspaces: WorkspaceItem[] = [];

// Read again each time the service tells who the user is (`told`). With the
// user's account known, the list is also kept in the account's cache: what
// was kept shows until the service tells the list, and loading ends only once
// it has been read.
export function useWorkspaces(
  api: ApiClient,
  userId: string | undefined,
  told?: unknown,
  accountId?: string,
): { workspaces: WorkspaceItem[]; loaded: boolean } {
  const [list, setList] = useState<LoadedList | undefined>(undefined);
  const owner = useListOwner(userId, accountId);
  const saved = useSavedList('workspaces', owner, isWorkspace);

  useEffect(() => {
    if (userId === undefined) return;
    let live = true;
    let latest = 0;
    const load = () => {
      const call = ++latest;
      api.workspaces<WorkspaceItem[]>().then(
        (workspaces) => {
          if (!live || call !== latest) return;
          setList({ userId, workspaces, loaded: true, fromService: true });
          keepList('workspaces', owner, workspaces);
        },
        (error: unknown) => {
          console.error('Failed to load workspaces', error);
          if (!live || call !== latest) return;
          setList((previous) =>
            previous?.userId === userId
              ? { ...previous, loaded: true }
              : { userId, workspaces: noWorkspaces, loaded: true, fromService: false },
          );
        },
      );
    };
    load();
    const unsubscribe = onWorkspacesChanged(() => {
      setList((previous) =>
        previous?.userId === userId
          ? { ...previous, workspaces: withoutDeleted(previous.workspaces) }
          : previous,
      );
      load();
    });
    return () => {
      live = false;
      unsubscribe();
    };
  }, [api, userId, told, owner]);

  // One list per load or change, so that effects depending on it do not run
  // at every render.
  const mine = list?.userId === userId ? list : undefined;
  const shown =
    mine?.fromService !== true && saved.list !== undefined ? saved.list : mine?.workspaces;
  const workspaces = useMemo(
    () => (shown === undefined ? noWorkspaces : withoutDeleted(shown)),
    [shown],
  );
  return { workspaces, loaded: mine?.loaded === true && saved.read };
}
