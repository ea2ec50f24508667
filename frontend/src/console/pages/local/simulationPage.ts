// Where a local model's simulation is shown in the console, and its
// progress as text.
import type { ProjectRecord } from '../../../core/projectRecord';
import { progressPercent, type RunProgress } from '../../../core/runProgress';
import type { RunRecord } from '../../../core/runRecord';

export type SimulationTarget = { path: string } | { reason: string };

function runTime(run: RunRecord): number {
  return (run.closeTime ?? run.openTime).getTime();
}

export function simulationPageFor(
  chid: string,
  runs: readonly RunRecord[],
  projects: readonly ProjectRecord[],
): SimulationTarget {
  let latest: RunRecord | undefined;
  for (const run of runs) {
    if (run.chid !== chid) continue;
    if (latest === undefined || runTime(run) > runTime(latest)) latest = run;
  }
  if (latest === undefined) return { reason: 'Not run on Vaskor yet' };
  const project = projects.find((p) => p.number === latest.project);
  if (project === undefined) return { reason: "Its latest run isn't in a project" };
  return { path: `/workspace/${project.id}/${latest.runId}` };
}

export function localProgressText(progress: RunProgress | undefined): string {
  if (progress === undefined) return '—';
  const percent = progressPercent(progress);
  if (!Number.isFinite(percent)) return '—';
  return `${Math.round(percent)}%`;
}
