// The sidebar's shortcuts to the pages that create something.

export type QuickActionIcon = 'newSimulation' | 'projects' | 'newDistribution';

export interface QuickAction {
  label: string;
  to: string;
  icon: QuickActionIcon;
}

export const quickActions: QuickAction[] = [
  { label: 'Run a new simulation', to: '/simulations/new', icon: 'newSimulation' },
  { label: 'Create a new project', to: '/projects/new', icon: 'projects' },
  { label: 'Create a distribution', to: '/distributions/new', icon: 'newDistribution' },
];

// A quick action is active only on its own path.
export function isQuickActionActive(action: QuickAction, path: string): boolean {
  return path === action.to;
}
