// The user's open tabs, kept by the service: loaded once per user, and again
// each time the service tells who the user is (`told`: after it could not be
// reached, it answers again), and every change saved as the whole list, one
// save after the other. With the user's account known, the list is also kept
// in the account's cache: what was kept shows at once, until the service's
// list or a change of the user's own takes its place, and loading ends only
// once it has been read.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { ApiClient } from '../../core/apiClient';
import type { WorkspaceTab } from '../../core/workspaceTabs';
import { keepList, useListOwner, useSavedList } from '../data/savedLists';

export interface WorkspaceTabsState {
  tabs: WorkspaceTab[];
  loaded: boolean;
  setTabs: (tabs: WorkspaceTab[]) => void;
}

type TabsClient = Pick<ApiClient, 'workspaceTabs' | 'setWorkspaceTabs'>;

const isTab = (value: unknown): value is WorkspaceTab =>
  typeof (value as Partial<WorkspaceTab> | null)?.kind === 'string' &&
  typeof (value as Partial<WorkspaceTab> | null)?.id === 'string';

export function useWorkspaceTabs(
  api: TabsClient,
  userId: string | undefined,
  told?: unknown,
  accountId?: string,
): WorkspaceTabsState {
  const [tabs, setTabList] = useState<WorkspaceTab[]>([]);
  // The user whose list `tabs` is: the service told it, or the user changed it.
  const [tabsFor, setTabsFor] = useState<string | undefined>(undefined);
  const [loadedFor, setLoadedFor] = useState<string | undefined>(undefined);
  const owner = useListOwner(userId, accountId);
  const saved = useSavedList('workspaceTabs', owner, isTab);
  // Saving is allowed only after this user's list was read: a failed load
  // must never overwrite the service's list with a partial one.
  const loadedOk = useRef(false);
  const saves = useRef<Promise<void>>(Promise.resolve());

  useEffect(() => {
    loadedOk.current = false;
    if (userId === undefined) return;
    let current = true;
    api.workspaceTabs().then(
      (list) => {
        if (!current) return;
        setTabList(list);
        setTabsFor(userId);
        loadedOk.current = true;
        setLoadedFor(userId);
        keepList('workspaceTabs', owner, list);
      },
      (error: unknown) => {
        console.error('Failed to load workspace tabs', error);
        if (current) setLoadedFor(userId);
      },
    );
    return () => {
      current = false;
    };
  }, [api, userId, told, owner]);

  const setTabs = useCallback(
    (next: WorkspaceTab[]) => {
      setTabList(next);
      setTabsFor(userId);
      if (!loadedOk.current) return;
      keepList('workspaceTabs', owner, next);
      saves.current = saves.current.then(() =>
        api.setWorkspaceTabs(next).then(
          () => undefined,
          (error: unknown) => console.error('Failed to save workspace tabs', error),
        ),
      );
    },
    [api, userId, owner],
  );

  return {
    tabs: tabsFor !== userId && saved.list !== undefined ? saved.list : tabs,
    loaded: userId !== undefined && loadedFor === userId && saved.read,
    setTabs,
  };
}
