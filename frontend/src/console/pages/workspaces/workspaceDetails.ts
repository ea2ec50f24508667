// A workspace's details as the service answers them, and what the view and
// the editor derive from them: memberships, candidates and the summary.
import type { RunRecord } from '../../../core/runRecord';

export interface WorkspaceSimulation {
  chid: string;
  project_number?: string | null;
}

export interface WorkspaceDetails {
  id: string;
  name: string;
  project_numbers: string[];
  included_chids: string[];
  excluded_chids: string[];
  simulations: WorkspaceSimulation[];
}

function texts(value: unknown): string[] {
  return Array.isArray(value)
    ? value
        .filter((v): v is string | number => typeof v === 'string' || typeof v === 'number')
        .map(String)
    : [];
}

// Reads the fields the pages use; missing lists count as empty.
export function readWorkspaceDetails(wire: unknown): WorkspaceDetails {
  const w = (wire ?? {}) as Record<string, unknown>;
  const simulations: WorkspaceSimulation[] = [];
  if (Array.isArray(w.simulations)) {
    for (const entry of w.simulations as unknown[]) {
      if (entry === null || typeof entry !== 'object') continue;
      const { chid, project_number } = entry as Record<string, unknown>;
      if (typeof chid !== 'string') continue;
      simulations.push({
        chid,
        project_number:
          typeof project_number === 'string' || typeof project_number === 'number'
            ? String(project_number)
            : null,
      });
    }
  }
  return {
    id: String(w.id ?? ''),
    name: typeof w.name === 'string' ? w.name : '',
    project_numbers: texts(w.project_numbers),
    included_chids: texts(w.included_chids),
    excluded_chids: texts(w.excluded_chids),
    simulations,
  };
}

export type Membership = 'included' | 'excluded' | 'project' | 'out';

export function membershipOf(details: WorkspaceDetails, chid: string): Membership {
  if (details.included_chids.includes(chid)) return 'included';
  if (details.excluded_chids.includes(chid)) return 'excluded';
  if (details.simulations.some((s) => s.chid === chid)) return 'project';
  return 'out';
}

export const membershipLabels: Record<Membership, string> = {
  project: 'In, through its project',
  included: 'Included',
  excluded: 'Excluded',
  out: 'Not in this workspace',
};

// What the membership button sends: a membership, or none to clear it.
export const membershipButtons: Record<
  Membership,
  { label: string; sends: 'include' | 'exclude' | undefined; tooltip: string }
> = {
  out: { label: 'Include', sends: 'include', tooltip: 'Include this simulation' },
  project: {
    label: 'Exclude',
    sends: 'exclude',
    tooltip: 'Leave this simulation out of the workspace',
  },
  included: { label: 'Remove', sends: undefined, tooltip: 'Stop including this simulation' },
  excluded: {
    label: 'Undo exclude',
    sends: undefined,
    tooltip: 'Let its project bring it in again',
  },
};

// Removing from the view: a simulation its whole project brings in is
// excluded; any other loses its own entry.
export function removalMembership(details: WorkspaceDetails, chid: string): 'exclude' | undefined {
  const entry = details.simulations.find((s) => s.chid === chid);
  const number = entry?.project_number;
  return number !== undefined && number !== null && details.project_numbers.includes(number)
    ? 'exclude'
    : undefined;
}

function count(n: number, one: string, many: string): string {
  return `${n} ${n === 1 ? one : many}`;
}

export function workspaceSummary(details: WorkspaceDetails): string {
  let text = count(details.simulations.length, 'simulation', 'simulations');
  const whole = details.project_numbers.length;
  if (whole > 0) text += `, ${count(whole, 'whole project', 'whole projects')}`;
  return text;
}

export interface Candidate {
  chid: string;
  project?: string | null;
  description?: string;
}

const collator = new Intl.Collator(undefined, { numeric: true });

// The latest run of each CHID by open time (the first met wins a tie).
export function candidateSimulations(runs: readonly RunRecord[]): Candidate[] {
  const latest = new Map<string, RunRecord>();
  for (const run of runs) {
    const held = latest.get(run.chid);
    if (held === undefined || run.openTime.getTime() > held.openTime.getTime())
      latest.set(run.chid, run);
  }
  return [...latest.values()]
    .map((run) => {
      const candidate: Candidate = { chid: run.chid, project: run.project };
      if (run.title) candidate.description = run.title;
      return candidate;
    })
    .sort((a, b) => collator.compare(a.chid, b.chid));
}

export const editorRowLimit = 50;

export interface EditorRows {
  rows: Candidate[];
  total: number;
}

export function editorRows(
  details: WorkspaceDetails,
  candidates: readonly Candidate[],
  search: string,
): EditorRows {
  const needle = search.trim().toLowerCase();
  const matching =
    needle === ''
      ? candidates.filter((c) => membershipOf(details, c.chid) !== 'out')
      : candidates.filter(
          (c) =>
            c.chid.toLowerCase().includes(needle) ||
            (c.description ?? '').toLowerCase().includes(needle) ||
            (c.project ?? '').toLowerCase().includes(needle),
        );
  return { rows: matching.slice(0, editorRowLimit), total: matching.length };
}
