// The user's open tabs, kept by the service: loaded once per user, and again
// each time the service tells who the user is (`told`: after it could not be
// reached, it answers again), and every change saved as the whole list, one
// save after the other.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { ApiClient } from '../../core/apiClient';
import type { WorkspaceTab } from '../../core/workspaceTabs';

export interface WorkspaceTabsState {
  tabs: WorkspaceTab[];
  loaded: boolean;
  setTabs: (tabs: WorkspaceTab[]) => void;
}

type TabsClient = Pick<ApiClient, 'workspaceTabs' | 'setWorkspaceTabs'>;

export function useWorkspaceTabs(
  api: TabsClient,
  userId: string | undefined,
  told?: unknown,
): WorkspaceTabsState {
  const [tabs, setTabList] = useState<WorkspaceTab[]>([]);
  const [loadedFor, setLoadedFor] = useState<string | undefined>(undefined);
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
        loadedOk.current = true;
        setLoadedFor(userId);
      },
      (error: unknown) => {
        console.error('Failed to load workspace tabs', error);
        if (current) setLoadedFor(userId);
      },
    );
    return () => {
      current = false;
    };
  }, [api, userId, told]);

  const setTabs = useCallback(
    (next: WorkspaceTab[]) => {
      setTabList(next);
      if (!loadedOk.current) return;
      saves.current = saves.current.then(() =>
        api.setWorkspaceTabs(next).then(
          () => undefined,
          (error: unknown) => console.error('Failed to save workspace tabs', error),
        ),
      );
    },
    [api],
  );

  return { tabs, loaded: userId !== undefined && loadedFor === userId, setTabs };
}
