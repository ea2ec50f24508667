// The dashboard's figures: what runs now and how far it has got, what
// completed lately, and how much of each project's budget is spent.
import type { ProjectRecord } from '../../../core/projectRecord';
import type { RunRecord } from '../../../core/runRecord';
import { isComplete } from '../../../core/runStatus';
import { budgetShare, type BudgetShare } from '../../kit/budget';

export const recentWindowMs = 7 * 24 * 60 * 60 * 1000;

export function runningRuns(runs: RunRecord[]): RunRecord[] {
  return runs.filter((run) => run.live).sort((a, b) => a.chid.localeCompare(b.chid));
}

// Runs that completed (closed with their results stored) no earlier than
// seven days before `openedAt`, newest first.
export function recentlyCompleted(runs: RunRecord[], openedAt: number): RunRecord[] {
  const since = openedAt - recentWindowMs;
  return runs
    .filter((run) => isComplete(run) && run.closeTime!.getTime() >= since)
    .sort((a, b) => (b.closeTime?.getTime() ?? 0) - (a.closeTime?.getTime() ?? 0));
}

// Percent of the simulated time done, from the running copy's progress;
// undefined without it.
export function runningProgress(run: RunRecord): number | undefined {
  const presence = run.running;
  if (presence?.present !== true || !presence.sim || !presence.wall) return undefined;
  const { last_time: current, end_time: end } = presence.sim;
  const percent = Math.round((current / end) * 100);
  if (Number.isNaN(percent)) return undefined;
  return Math.min(100, Math.max(0, percent));
}

export interface BudgetRow {
  project: ProjectRecord;
  currency: string;
  spent: number;
  budget: BudgetShare;
  // The share as a whole percentage; may pass 100.
  percent: number;
}

function limitCents(limit: ProjectRecord['softLimit']): number | null {
  if (limit === null) return null;
  return Array.isArray(limit) ? limit[1] : limit;
}

// Projects with a spend and a budget, the most spent share first.
export function budgetRows(projects: ProjectRecord[]): BudgetRow[] {
  const rows: BudgetRow[] = [];
  for (const project of projects) {
    if (project.spend === null) continue;
    const [currency, spent] = project.spend;
    const budget = budgetShare(spent, limitCents(project.softLimit), limitCents(project.hardLimit));
    if (budget === undefined) continue;
    rows.push({ project, currency, spent, budget, percent: Math.round(budget.share * 100) });
  }
  return rows.sort((a, b) => b.budget.share - a.budget.share);
}

export function projectOf(run: RunRecord, projects: ProjectRecord[]): ProjectRecord | undefined {
  return projects.find((project) => project.number === run.project);
}
