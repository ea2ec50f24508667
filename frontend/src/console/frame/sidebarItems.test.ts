import { describe, expect, it } from 'vitest';
import { isQuickActionActive, quickActions } from './quickActions';
import { isSidebarItemActive, sidebarItems } from './sidebarItems';

function activeIds(path: string): string[] {
  return sidebarItems.filter((item) => isSidebarItemActive(item, path)).map((item) => item.id);
}

describe('sidebar active entries', () => {
  it.each([
    ['/dashboard', ['dashboard']],
    ['/dashboard/x', ['dashboard']],
    ['/dashboards', []],
    ['/workspace', ['workspace']],
    ['/workspace/p1/live', ['workspace']],
    ['/workspaces/w1/live', []],
    ['/workspaces', []],
    ['/simulations', ['workspace']],
    ['/simulations/new', ['workspace']],
    ['/projects/new', ['projects']],
    ['/projects/1234', ['projects']],
    ['/local', ['local']],
    ['/settings', ['settings']],
    ['/', []],
  ])('%s marks %o', (path, expected) => {
    expect(activeIds(path)).toEqual(expected);
  });

  it('lists the entries in order with their links', () => {
    expect(sidebarItems.map((item) => [item.label, item.to])).toEqual([
      ['Dashboard', '/dashboard'],
      ['Projects & Planning', '/projects'],
      ['Simulations', '/workspace'],
      ['Distributions', '/distributions'],
      ['Storage', '/storage'],
      ['Local models', '/local'],
      ['Billing', '/billing'],
      ['Users', '/users'],
      ['Settings', '/settings'],
    ]);
  });
});

describe('quick actions', () => {
  it.each([
    ['/simulations/new', ['Run a new simulation']],
    ['/projects/new', ['Create a new project']],
    ['/distributions/new', ['Create a distribution']],
    ['/projects/new/x', []],
    ['/projects', []],
  ])('%s marks %o', (path, expected) => {
    expect(quickActions.filter((a) => isQuickActionActive(a, path)).map((a) => a.label)).toEqual(
      expected,
    );
  });
});
