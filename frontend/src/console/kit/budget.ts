// How much of a project's budget is spent.

export type BudgetLevel = 'under' | 'near' | 'over';

export interface BudgetShare {
  limit: number;
  share: number;
  level: BudgetLevel;
}

// All three figures in the same unit. The soft limit counts when it is set,
// even at 0; a limit of 0 or below gives no share.
export function budgetShare(
  spent: number,
  softLimit: number | null | undefined,
  hardLimit: number | null | undefined,
): BudgetShare | undefined {
  const limit = softLimit ?? hardLimit;
  if (limit === null || limit === undefined || !(limit > 0)) return undefined;
  const share = spent / limit;
  const level: BudgetLevel = share >= 1 ? 'over' : share >= 0.75 ? 'near' : 'under';
  return { limit, share, level };
}

export const budgetLevelColours: Record<BudgetLevel, string> = {
  under: 'var(--green)',
  near: 'var(--amber)',
  over: 'var(--red)',
};
