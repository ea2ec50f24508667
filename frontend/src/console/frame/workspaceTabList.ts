// The open project and workspace tabs of the simulations area, and what the
// tab strip's actions do to their list.
import type { WorkspaceTab } from '../../core/workspaceTabs';

export type { WorkspaceTab };

export function tabKey(tab: WorkspaceTab): string {
  return `${tab.kind}:${tab.id}`;
}

// A key without a known kind is read as a project id.
export function parseTabKey(key: string): WorkspaceTab {
  const colon = key.indexOf(':');
  const kind = colon < 0 ? '' : key.slice(0, colon);
  if (kind === 'project' || kind === 'workspace') return { kind, id: key.slice(colon + 1) };
  return { kind: 'project', id: key };
}

export function sameTab(a: WorkspaceTab | undefined, b: WorkspaceTab | undefined): boolean {
  return a !== undefined && b !== undefined && a.kind === b.kind && a.id === b.id;
}

export function tabPath(tab: WorkspaceTab): string {
  return tab.kind === 'workspace' ? `/workspaces/${tab.id}` : `/workspace/${tab.id}`;
}

// Opening moves the tab to the end of the list.
export function openTab(tabs: WorkspaceTab[], tab: WorkspaceTab): WorkspaceTab[] {
  return [...tabs.filter((t) => !sameTab(t, tab)), tab];
}

export interface ClosedTabs {
  tabs: WorkspaceTab[];
  // The tab to select instead of the closed one; undefined when no tab is
  // left (the landing view follows), absent when the closed tab was not
  // the selected one.
  select?: WorkspaceTab | undefined;
  selectionChanged: boolean;
}

// Closing the selected tab selects the tab that takes its place among the
// existing ones, or the last of them when it was last.
export function closeTab(
  tabs: WorkspaceTab[],
  closed: WorkspaceTab,
  selected: WorkspaceTab | undefined,
  exists: (tab: WorkspaceTab) => boolean,
): ClosedTabs {
  const remaining = tabs.filter((t) => !sameTab(t, closed));
  if (!sameTab(closed, selected)) return { tabs: remaining, selectionChanged: false };
  const position = tabs.filter(exists).findIndex((t) => sameTab(t, closed));
  const existing = remaining.filter(exists);
  const select =
    existing.length === 0
      ? undefined
      : existing[Math.min(Math.max(position, 0), existing.length - 1)];
  return { tabs: remaining, select, selectionChanged: true };
}

// Dropping a dragged tab onto another: after it when dragged forward,
// before it when dragged backward.
export function reorderTabs(
  tabs: WorkspaceTab[],
  dragged: WorkspaceTab,
  target: WorkspaceTab,
): WorkspaceTab[] {
  const from = tabs.findIndex((t) => sameTab(t, dragged));
  const to = tabs.findIndex((t) => sameTab(t, target));
  if (from < 0 || to < 0 || from === to) return tabs;
  const rest = tabs.filter((_, i) => i !== from);
  const targetAt = rest.findIndex((t) => sameTab(t, target));
  const at = from < to ? targetAt + 1 : targetAt;
  return [...rest.slice(0, at), tabs[from], ...rest.slice(at)];
}
