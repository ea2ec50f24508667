// The run sync (incremental, or full) together with the project sync, as the
// status bar's button asks for them: settles once both have ended. A failed
// project sync is written to the browser console under its own name; a failed
// run sync rejects the answer, so that its caller reports it as the run sync's.
import type { ApiClient } from '../../core/apiClient';
import { syncProjects } from './projectSync';
import { syncRuns } from './runSync';

export async function syncRunsAndProjects(api: ApiClient, full: boolean): Promise<void> {
  const projects = syncProjects(api).catch((error: unknown) =>
    console.error('Failed to sync projects', error),
  );
  try {
    await syncRuns(api, full);
  } finally {
    await projects;
  }
}
