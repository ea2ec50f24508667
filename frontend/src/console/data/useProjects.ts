// The signed-in account's cached projects, read again on every project sync.
import { useEffect, useState } from 'react';
import type { ProjectRecord } from '../../core/projectRecord';
import { useAuth } from './AuthProvider';
import { cachedProjects, onProjectsChanged, readProjectsLastSync } from './cache';

const noProjects: ProjectRecord[] = [];

interface Adopted {
  accountId: string;
  projects: ProjectRecord[];
}

export function useProjects(): { projects: ProjectRecord[]; loaded: boolean } {
  const { user } = useAuth();
  const accountId = user?.org?.account_id;
  const [adopted, setAdopted] = useState<Adopted | undefined>(undefined);

  useEffect(() => {
    if (accountId === undefined) return;
    let live = true;
    let latest = 0;
    // An account that has never synced stays loading rather than showing no
    // projects; after a sync any result is adopted.
    const read = (first: boolean) => {
      const call = ++latest;
      Promise.all([cachedProjects(accountId), readProjectsLastSync(accountId)]).then(
        ([projects, lastSync]) => {
          if (!live || call !== latest) return;
          if (first && projects.length === 0 && lastSync === undefined) return;
          setAdopted({ accountId, projects });
        },
        (error: unknown) => console.error('Failed to read the cached projects', error),
      );
    };
    read(true);
    const unsubscribe = onProjectsChanged(() => read(false));
    return () => {
      live = false;
      unsubscribe();
    };
  }, [accountId]);

  if (accountId === undefined || adopted?.accountId !== accountId)
    return { projects: noProjects, loaded: false };
  return { projects: adopted.projects, loaded: true };
}
