// The account's cached runs and their high-water mark, read again on every
// change of the run cache.
import { useEffect, useState } from 'react';
import type { RunRecord } from '../../core/runRecord';
import { cachedRuns, onRunsChanged, readRunsLastSync, readRunsSyncedAt } from './cache';

interface CachedRuns {
  accountId: string;
  runs: RunRecord[];
  lastSync: number | undefined;
  syncedAt: number | undefined;
}

const noRuns: RunRecord[] = [];

export function useCachedRuns(accountId: string | undefined): {
  runs: RunRecord[];
  // The high-water mark of the incremental sync: the newest run's time.
  lastSync: number | undefined;
  // When the last run sync ended in success.
  syncedAt: number | undefined;
  // Whether the runs of this account are known: an empty cache that was never
  // synced stays unknown until the first sync has stored, as that sync is coming.
  loaded: boolean;
} {
  const [read, setRead] = useState<CachedRuns | undefined>(undefined);

  useEffect(() => {
    if (accountId === undefined) return;
    let live = true;
    let latest = 0;
    const load = (first: boolean) => {
      const call = ++latest;
      Promise.all([
        cachedRuns(accountId),
        readRunsLastSync(accountId),
        readRunsSyncedAt(accountId),
      ]).then(
        ([runs, lastSync, syncedAt]) => {
          if (!live || call !== latest) return;
          const neverSynced = lastSync === undefined && syncedAt === undefined;
          if (first && runs.length === 0 && neverSynced) return;
          setRead({ accountId, runs, lastSync, syncedAt });
        },
        (error: unknown) => console.error('Failed to read the cached runs', error),
      );
    };
    load(true);
    const unsubscribe = onRunsChanged(() => load(false));
    return () => {
      live = false;
      unsubscribe();
    };
  }, [accountId]);

  if (accountId === undefined || read === undefined || read.accountId !== accountId)
    return { runs: noRuns, lastSync: undefined, syncedAt: undefined, loaded: false };
  return { runs: read.runs, lastSync: read.lastSync, syncedAt: read.syncedAt, loaded: true };
}
