// A workspace's details, loaded at start, when the id changes, on every
// workspace change and on every change of the run cache (so also after each
// run sync, which follows the service's answer once it could not be reached).
import { useEffect, useState } from 'react';
import type { ApiClient } from '../../../core/apiClient';
import { isUnreachable } from '../../../core/serviceReach';
import { onRunsChanged } from '../../data/cache';
import { readOrLastKnown } from '../../data/lastKnown';
import { onWorkspacesChanged } from '../../data/workspaces';
import { readWorkspaceDetails, type WorkspaceDetails } from './workspaceDetails';

// The details; 'unreachable' while the service cannot be reached and nothing
// was read of the workspace before; null when the service refused them;
// undefined while loading.
export type WorkspaceLoad = WorkspaceDetails | 'unreachable' | null | undefined;

interface Loaded {
  id: string;
  details: Exclude<WorkspaceLoad, undefined>;
}

export function useWorkspace(api: ApiClient, id: string): WorkspaceLoad {
  const [loaded, setLoaded] = useState<Loaded | undefined>(undefined);
  useEffect(() => {
    let live = true;
    let latest = 0;
    const load = () => {
      const call = ++latest;
      readOrLastKnown(api, `workspace/${id}`, () => api.workspace<unknown>(id)).then(
        (wire) => {
          if (live && call === latest) setLoaded({ id, details: readWorkspaceDetails(wire) });
        },
        (error: unknown) => {
          console.error('Failed to load workspace', error);
          if (live && call === latest)
            setLoaded({ id, details: isUnreachable(error) ? 'unreachable' : null });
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
