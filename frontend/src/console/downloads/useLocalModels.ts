// The local-model store and the download manager as the console's views
// read them: re-read on every change they report.
import { unwrap } from 'idb';
import { useEffect, useState, useSyncExternalStore } from 'react';
import type { DesktopAdapter } from '../../core/desktopAdapter';
import { listDownloads, onDownloadsChanged, type DownloadEntry } from '../../core/downloadManager';
import { listLocalModels, onLocalModelsChanged, type LocalModel } from '../../core/localModels';
import { useAuth } from '../data/AuthProvider';
import { openCache } from '../data/cache';
import { useDesktopAdapter } from '../kit/desktopAdapterContext';

export interface LocalModelsState {
  host: DesktopAdapter;
  db?: IDBDatabase;
  models?: LocalModel[];
  error?: string;
}

export function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  return String(error);
}

export function useLocalModels(): LocalModelsState | null {
  const host = useDesktopAdapter();
  const { api } = useAuth();
  const [db, setDb] = useState<IDBDatabase | undefined>(undefined);
  const [models, setModels] = useState<LocalModel[] | undefined>(undefined);
  const [error, setError] = useState<string | undefined>(undefined);

  useEffect(() => {
    if (host === null) return;
    let live = true;
    api
      .accountId()
      .then(openCache)
      .then(
        (cache) => {
          if (live) setDb(unwrap(cache));
        },
        (failure: unknown) => {
          if (live) setError(errorText(failure));
        },
      );
    return () => {
      live = false;
    };
  }, [host, api]);

  useEffect(() => {
    if (db === undefined) return;
    let live = true;
    let latest = 0;
    const load = () => {
      const call = ++latest;
      listLocalModels(db).then(
        (listed) => {
          if (!live || call !== latest) return;
          setModels(listed);
          setError(undefined);
        },
        (failure: unknown) => {
          if (live && call === latest) setError(errorText(failure));
        },
      );
    };
    load();
    const unsubscribe = onLocalModelsChanged(load);
    return () => {
      live = false;
      unsubscribe();
    };
  }, [db]);

  if (host === null) return null;
  return { host, db, models, error };
}

export function useDownloads(): DownloadEntry[] {
  return useSyncExternalStore(onDownloadsChanged, listDownloads);
}
