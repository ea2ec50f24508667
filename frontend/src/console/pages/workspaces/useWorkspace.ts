// A workspace's details, loaded at start, when the id changes, on every
// workspace change and on every change of the run cache.
import { useEffect, useState } from 'react';
import type { ApiClient } from '../../../core/apiClient';
import { onRunsChanged } from '../../data/cache';
import { onWorkspacesChanged } from '../../data/workspaces';
import { readWorkspaceDetails, type WorkspaceDetails } from './workspaceDetails';

interface Loaded {
  id: string;
  details: WorkspaceDetails | null;
}

// Null when loading failed; undefined while loading.
export function useWorkspace(
  api: Pick<ApiClient, 'workspace'>,
  id: string,
): WorkspaceDetails | null | undefined {
  const [loaded, setLoaded] = useState<Loaded | undefined>(undefined);
  useEffect(() => {
    let live = true;
    let latest = 0;
    const load = () => {
      const call = ++latest;
      api.workspace<unknown>(id).then(
        (wire) => {
          if (live && call === latest) setLoaded({ id, details: readWorkspaceDetails(wire) });
        },
        (error: unknown) => {
          console.error('Failed to load workspace', error);
          if (live && call === latest) setLoaded({ id, details: null });
        },
      );
    };
    load();
    const stopWorkspaces = onWorkspacesChanged(load);
    const stopRuns = onRunsChanged(load);
    return () => {
      live = false;
      stopWorkspaces();
      stopRuns();
    };
  }, [api, id]);
  return loaded !== undefined && loaded.id === id ? loaded.details : undefined;
}
