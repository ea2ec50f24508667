// The rules of the projects pages: project numbers, money fields, the
// per-project figures of the list, its sort options and its columns.
import type { ProjectRecord } from '../../../core/projectRecord';
import type { RunRecord } from '../../../core/runRecord';
import { projectLabel } from '../../kit/format';
import { formatBytes } from '../../kit/formatBytes';

// 1 to 32 characters: letters A to Z and a to z, digits, ".", "_" and "-".
export const projectNumberPattern = /^[A-Za-z0-9._-]{1,32}$/;

export type CentsReading = { ok: true; cents: number | null } | { ok: false };

// A blank text is no limit; otherwise a finite amount of 0 or more, in cents.
export function parseCents(text: string): CentsReading {
  const trimmed = text.trim();
  if (trimmed === '') return { ok: true, cents: null };
  const value = Number(trimmed);
  if (!Number.isFinite(value) || value < 0) return { ok: false };
  return { ok: true, cents: Math.round(value * 100) };
}

export type ProjectSort = 'spent' | 'storage' | 'simulations' | 'name' | 'created' | 'recent';

export const projectSortOptions: { value: ProjectSort; label: string }[] = [
  { value: 'spent', label: 'Spend' },
  { value: 'storage', label: 'Standard storage' },
  { value: 'simulations', label: 'Simulations' },
  { value: 'name', label: 'Name' },
  { value: 'created', label: 'Creation date' },
  { value: 'recent', label: 'Most recent' },
];

export const projectsSortKey = 'projects-sort';

export function readProjectsSort(storage: Pick<Storage, 'getItem'> = localStorage): ProjectSort {
  const stored = storage.getItem(projectsSortKey);
  return projectSortOptions.find((option) => option.value === stored)?.value ?? 'storage';
}

export const projectColumns: { key: string; label: string; width: number; right?: boolean }[] = [
  { key: 'name', label: 'Project', width: 3 },
  { key: 'running', label: 'Running', width: 1 },
  { key: 'current', label: 'Current', width: 1 },
  { key: 'total', label: 'Total', width: 1 },
  { key: 'spent', label: 'Spend', width: 1, right: true },
  { key: 'storage', label: 'Storage', width: 2, right: true },
  { key: 'model', label: 'Models used', width: 2 },
];

export interface ProjectSummary {
  project: ProjectRecord;
  running: number;
  current: number;
  total: number;
  models: string[];
  lastOpened: number | undefined;
}

function distinctChids(runs: RunRecord[]): number {
  return new Set(runs.map((run) => run.chid)).size;
}

// The distinct FDS versions of the runs, empty ones left out, in the order met.
export function versionsOf(runs: RunRecord[]): string[] {
  const versions: string[] = [];
  for (const run of runs) {
    const version = run.runParams?.fds_version;
    if (version && !versions.includes(version)) versions.push(version);
  }
  return versions;
}

export function summariseProject(project: ProjectRecord, allRuns: RunRecord[]): ProjectSummary {
  const runs = allRuns.filter((run) => run.project === project.number);
  let lastOpened: number | undefined;
  for (const run of runs) {
    const opened = run.openTime.getTime();
    if (!Number.isNaN(opened) && (lastOpened === undefined || opened > lastOpened)) {
      lastOpened = opened;
    }
  }
  return {
    project,
    running: distinctChids(runs.filter((run) => run.closeTime === undefined)),
    current: distinctChids(runs.filter((run) => !run.deprecated)),
    total: distinctChids(runs),
    models: versionsOf(runs),
    lastOpened,
  };
}

function labelOf(project: ProjectRecord): string {
  return projectLabel(project.title, project.number);
}

// The summaries whose label holds the search text, in the chosen order.
export function listedProjects(
  summaries: ProjectSummary[],
  search: string,
  sort: ProjectSort,
): ProjectSummary[] {
  const needle = search.toLowerCase();
  const kept = summaries.filter((s) => labelOf(s.project).toLowerCase().includes(needle));
  const largestFirst =
    (value: (s: ProjectSummary) => number) => (a: ProjectSummary, b: ProjectSummary) =>
      value(b) - value(a);
  const order: Record<ProjectSort, (a: ProjectSummary, b: ProjectSummary) => number> = {
    simulations: largestFirst((s) => s.total),
    name: (a, b) => labelOf(a.project).localeCompare(labelOf(b.project)),
    created: largestFirst((s) => s.project.created.getTime() || 0),
    recent: largestFirst((s) => s.lastOpened ?? 0),
    storage: largestFirst((s) => s.project.storage?.standard ?? 0),
    spent: largestFirst((s) => s.project.spend?.[1] ?? 0),
  };
  return [...kept].sort(order[sort]);
}

// "12.5 MiB": the value and unit of formatBytes joined by a space.
export function bytesText(bytes: number): string {
  const { value, unit } = formatBytes(bytes);
  return `${value} ${unit}`;
}
