// Background synchronisation of the cached projects: every project is read
// and the store is replaced with them in one transaction.
import type { ApiClient } from '../../core/apiClient';
import type { ProjectRecord, ProjectWire } from '../../core/projectRecord';
import { notifyProjectsChanged, openCache, projectsLastSyncKey } from './cache';
import { withProgressWatchdog, type ProgressControl } from './progressWatchdog';
import { coalescerOf, type RequestCoalescer } from './requestCoalescer';

const coalescers = new Map<string, RequestCoalescer>();

// The stored form of a project; a ProjectRecord built from it holds the same
// values. A project whose creation date is unknown is stored with none, so
// that it does not stop the others.
export function projectRow(project: ProjectRecord): ProjectWire {
  const created = project.created.getTime();
  return {
    id: project.id,
    number: project.number,
    title: project.title ?? null,
    creation_date: Number.isNaN(created) ? null : project.created.toISOString(),
    soft_limit: project.softLimit,
    hard_limit: project.hardLimit,
    spend: project.spend,
    storage: project.storage,
  };
}

async function syncProjectsOnce(
  api: ApiClient,
  accountId: string,
  { progress, signal }: ProgressControl,
): Promise<void> {
  const rows: ProjectWire[] = [];
  for await (const project of await api.projects({ signal })) {
    signal.throwIfAborted();
    rows.push(projectRow(project));
    progress();
  }
  signal.throwIfAborted();
  const db = await openCache(accountId);
  const tx = db.transaction(['projects', 'meta'], 'readwrite');
  const projects = tx.objectStore('projects');
  void projects.clear();
  for (const row of rows) void projects.put(row);
  void tx.objectStore('meta').put({ key: projectsLastSyncKey, value: Date.now() });
  await tx.done;
  notifyProjectsChanged();
}

export async function syncProjects(api: ApiClient): Promise<void> {
  const accountId = await api.accountId();
  return coalescerOf(coalescers, accountId).request(false, () =>
    withProgressWatchdog((control) => syncProjectsOnce(api, accountId, control)),
  );
}

export function syncProjectsInBackground(api: ApiClient): void {
  syncProjects(api).catch((error: unknown) => console.error('Failed to sync projects', error));
}
