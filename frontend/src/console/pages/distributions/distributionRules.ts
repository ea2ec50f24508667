// The distributions list's columns and pages, the runs a distribution can be
// made of, the run picker's search, and the request that creates one.
import { readAnswerJson } from '../../../core/boundedAnswer';
import type { ApiClient } from '../../../core/apiClient';
import type { DistributionRecord } from '../../../core/distributionRecord';
import type { ProjectRecord } from '../../../core/projectRecord';
import type { RunRecord } from '../../../core/runRecord';
import { isComplete } from '../../../core/runStatus';
import { projectLabel } from '../../kit/format';

export const distributionColumns = [
  { label: 'Name', width: 3 },
  { label: 'Runs', width: 1 },
  { label: 'Visibility', width: 2 },
  { label: 'Share link', width: 4 },
  { label: 'Created', width: 2 },
] as const;

export const distributionsPerPage = 20;

export interface DistributionsPage {
  shown: DistributionRecord[];
  // From 0, held within the pages there are.
  page: number;
  pageCount: number;
}

export function distributionsPage(all: DistributionRecord[], page: number): DistributionsPage {
  // Newest first; the ones without a date last, in the order listed.
  const sorted = [...all].sort(
    (a, b) =>
      Number(b.dated) - Number(a.dated) ||
      (a.dated && b.dated ? b.created.getTime() - a.created.getTime() : 0),
  );
  const pageCount = Math.max(1, Math.ceil(sorted.length / distributionsPerPage));
  const shownPage = Math.min(page, pageCount - 1);
  const start = shownPage * distributionsPerPage;
  return {
    shown: sorted.slice(start, start + distributionsPerPage),
    page: shownPage,
    pageCount,
  };
}

export function modelCount(distribution: DistributionRecord): number {
  return Array.isArray(distribution.models) ? distribution.models.length : 0;
}

// Completed runs that are not deprecated, the last to close first.
export function candidateRuns(runs: RunRecord[]): RunRecord[] {
  return runs
    .filter((run) => isComplete(run) && !run.deprecated)
    .sort((a, b) => (b.closeTime?.getTime() ?? 0) - (a.closeTime?.getTime() ?? 0));
}

// The run ids of the `runs` query parameter.
export function selectedFromQuery(search: string): string[] {
  const runs = new URLSearchParams(search).get('runs');
  return runs === null ? [] : runs.split(',').filter((id) => id !== '');
}

// The label a run shows for its project; undefined without a project.
export function runProjectLabel(run: RunRecord, projects: ProjectRecord[]): string | undefined {
  if (run.project === undefined || run.project === null || run.project === '') return undefined;
  const project = projects.find((p) => p.number === run.project);
  return project === undefined ? run.project : projectLabel(project.title, project.number);
}

// One run per CHID, the first of each in the given order.
export function searchableRuns(runs: RunRecord[]): RunRecord[] {
  const seen = new Set<string>();
  return runs.filter((run) => {
    if (seen.has(run.chid)) return false;
    seen.add(run.chid);
    return true;
  });
}

export const pickerLimit = 50;

export function matchingRuns(
  runs: RunRecord[],
  query: string,
  label: (run: RunRecord) => string | undefined,
): RunRecord[] {
  const wanted = query.trim().toLowerCase();
  if (wanted === '') return [];
  return runs.filter(
    (run) =>
      run.chid.toLowerCase().includes(wanted) ||
      (label(run)?.toLowerCase().includes(wanted) ?? false),
  );
}

// The distinct CHIDs of the selected candidates, in the candidates' order.
export function selectedChids(candidates: RunRecord[], selected: ReadonlySet<string>): string[] {
  const chids: string[] = [];
  for (const run of candidates)
    if (selected.has(run.runId) && !chids.includes(run.chid)) chids.push(run.chid);
  return chids;
}

export const noCompletedRunsText = 'None of the selected simulations have completed runs.';

export interface NewDistribution {
  name: string;
  project?: string;
  chids: string[];
}

async function refusalText(response: Response): Promise<string> {
  try {
    const body = (await readAnswerJson(response)) as { errors?: { title?: unknown }[] };
    const title = body?.errors?.[0]?.title;
    if (typeof title === 'string') return title;
  } catch {
    // not JSON: the status says it
  }
  return `Couldn't create the distribution (${response.status}).`;
}

export async function createDistribution(
  api: ApiClient,
  accountId: string,
  distribution: NewDistribution,
): Promise<void> {
  const response = await api.request(`/orgs/${accountId}/distributions`, {
    method: 'POST',
    body: JSON.stringify(distribution),
  });
  if (response.status < 200 || response.status > 299) throw new Error(await refusalText(response));
}
