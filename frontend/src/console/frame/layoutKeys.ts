// What the console keeps of its layout in local storage.
import { parseTabKey, tabKey, type WorkspaceTab } from './workspaceTabList';

export const lastWorkspaceKey = 'last-workspace';
export const sidebarCollapsedKey = 'sidebar-collapsed';

export function readLastWorkspace(): WorkspaceTab | undefined {
  const stored = localStorage.getItem(lastWorkspaceKey);
  return stored === null ? undefined : parseTabKey(stored);
}

export function writeLastWorkspace(tab: WorkspaceTab): void {
  localStorage.setItem(lastWorkspaceKey, tabKey(tab));
}

export function readSidebarCollapsed(): boolean {
  return localStorage.getItem(sidebarCollapsedKey) === 'true';
}

export function writeSidebarCollapsed(collapsed: boolean): void {
  localStorage.setItem(sidebarCollapsedKey, collapsed ? 'true' : 'false');
}
