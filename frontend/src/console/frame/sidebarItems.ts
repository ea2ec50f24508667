// The sidebar's entries and quick actions, and when each counts as active.

export type SidebarItemId =
  | 'dashboard'
  | 'projects'
  | 'workspace'
  | 'distributions'
  | 'storage'
  | 'local'
  | 'billing'
  | 'users'
  | 'settings';

export interface SidebarEntry {
  id: SidebarItemId;
  label: string;
  to: string;
  // Further paths under which the entry is active.
  activePrefixes: string[];
  // Shown only when the console runs in the desktop program.
  desktopOnly?: boolean;
}

function entry(id: SidebarItemId, label: string, extra: string[] = []): SidebarEntry {
  return { id, label, to: `/${id}`, activePrefixes: [`/${id}`, ...extra] };
}

export const sidebarItems: SidebarEntry[] = [
  entry('dashboard', 'Dashboard'),
  entry('projects', 'Projects & Planning'),
  entry('workspace', 'Simulations', ['/simulations']),
  entry('distributions', 'Distributions'),
  entry('storage', 'Storage'),
  { ...entry('local', 'Local models'), desktopOnly: true },
  entry('billing', 'Billing'),
  entry('users', 'Users'),
  entry('settings', 'Settings'),
];

export function isSidebarItemActive(item: SidebarEntry, path: string): boolean {
  return item.activePrefixes.some((prefix) => path === prefix || path.startsWith(`${prefix}/`));
}
