// The actions on a run and their outcomes: each answers the error text to
// show, or nothing when it succeeded. A request the service refuses changes
// nothing here; the cache only changes through reading the run again.
import type { ApiClient } from '../../../core/apiClient';
import type { RunRecord } from '../../../core/runRecord';
import { refreshRunUntil } from '../../data/refreshRun';
import { syncRuns, syncRunsInBackground } from '../../data/runSync';
import { requestErrorText } from '../../kit/requestErrorText';

export type ActionsApi = Pick<
  ApiClient,
  'takeSnapshot' | 'stop' | 'kill' | 'deprecate' | 'setRunProject' | 'setSimulationTitle'
>;

// The cache side of the actions, replaceable in tests.
export interface RunEffects {
  refreshRunUntil: (runId: string, condition: (run: RunRecord) => boolean) => Promise<RunRecord>;
  syncRunsInBackground: () => void;
  syncRuns: () => Promise<void>;
}

export function cacheEffects(api: ApiClient): RunEffects {
  return {
    refreshRunUntil: (runId, condition) => refreshRunUntil(api, runId, condition),
    syncRunsInBackground: () => syncRunsInBackground(api),
    syncRuns: () => syncRuns(api, false),
  };
}

// The message, followed by the service's explanation when it gave one.
export function refusalText(message: string, error: unknown): string {
  const detail = requestErrorText(error);
  return detail === undefined ? message : `${message}: ${detail}`;
}

export async function takeSnapshot(api: ActionsApi, runId: string): Promise<string | undefined> {
  try {
    await api.takeSnapshot(runId);
    return undefined;
  } catch (error) {
    console.error('Failed to take snapshot', error);
    return refusalText('Failed to take snapshot', error);
  }
}

export type EndKind = 'stop' | 'kill';

export async function endRun(
  api: ActionsApi,
  effects: RunEffects,
  kind: EndKind,
  runId: string,
  chid: string,
): Promise<string | undefined> {
  try {
    await (kind === 'stop' ? api.stop(runId) : api.kill(runId));
  } catch (error) {
    console.error(`Failed to ${kind} run`, error);
    return refusalText(`Failed to ${kind} run`, error);
  }
  let failure: string | undefined;
  try {
    const run = await effects.refreshRunUntil(runId, (r) => !r.live);
    if (run.live) failure = `Failed to ${kind} ${chid}`;
  } catch (error) {
    console.error(`Failed to ${kind} run`, error);
    failure = `Failed to ${kind} ${chid}`;
  }
  effects.syncRunsInBackground();
  return failure;
}

export async function deprecateRun(
  api: ActionsApi,
  effects: RunEffects,
  runId: string,
  chid: string,
): Promise<string | undefined> {
  try {
    await api.deprecate(runId);
  } catch (error) {
    console.error('Failed to deprecate run', error);
    return refusalText('Failed to deprecate run', error);
  }
  let failure: string | undefined;
  try {
    const run = await effects.refreshRunUntil(runId, (r) => Boolean(r.deprecated));
    if (!run.deprecated) failure = `Failed to deprecate ${chid}`;
  } catch (error) {
    console.error('Failed to deprecate run', error);
    failure = `Failed to deprecate ${chid}`;
  }
  effects.syncRunsInBackground();
  return failure;
}

export async function moveRun(
  api: ActionsApi,
  effects: RunEffects,
  runId: string,
  chid: string,
  projectNumber: string,
): Promise<string | undefined> {
  try {
    await api.setRunProject(runId, projectNumber);
  } catch (error) {
    console.error('Failed to move simulation to project', error);
    return refusalText('Failed to move the simulation to another project', error);
  }
  let moved = false;
  try {
    const run = await effects.refreshRunUntil(runId, (r) => r.project === projectNumber);
    moved = run.project === projectNumber;
  } catch (error) {
    console.error('Failed to move simulation to project', error);
  }
  effects.syncRunsInBackground();
  return moved ? undefined : `Failed to move ${chid}`;
}

export async function setDescription(
  api: ActionsApi,
  effects: RunEffects,
  chid: string,
  text: string,
): Promise<string | undefined> {
  try {
    await api.setSimulationTitle(chid, text.trim());
  } catch (error) {
    console.error('Failed to set simulation title', error);
    return refusalText(`Failed to set the description of ${chid}`, error);
  }
  // The description is set; a failed sync shows it at the next one.
  await effects.syncRuns().catch((error: unknown) => console.error('Failed to sync runs', error));
  return undefined;
}
