import { describe, expect, it } from 'vitest';
import { currentTab } from './ConsoleApp';
import { pageSection } from './routes';

describe('pageSection', () => {
  it.each([
    ['/', 'simulations'],
    ['/workspace', 'simulations'],
    ['/workspace/p1/live', 'simulations'],
    ['/workspace/p1/run-2', 'simulations'],
    ['/workspaces/w1/live', 'simulations'],
    ['/dashboard', 'dashboard'],
    ['/projects', 'projects'],
    ['/projects/new', 'projects/item'],
    ['/projects/10042', 'projects/item'],
    ['/simulations/new', 'simulations/item'],
  ])('%s is in %s', (path, section) => {
    expect(pageSection(path)).toBe(section);
  });
});

describe('currentTab', () => {
  it.each([
    ['/workspace', undefined],
    ['/workspace/p1', { kind: 'project', id: 'p1' }],
    ['/workspace/p1/run-2', { kind: 'project', id: 'p1' }],
    ['/workspace/p1/run-2/more', undefined],
    ['/workspaces/w1', { kind: 'workspace', id: 'w1' }],
    ['/workspaces/w1/live', { kind: 'workspace', id: 'w1' }],
    ['/projects/p1', undefined],
  ])('%s shows %o', (path, tab) => {
    expect(currentTab(path)).toEqual(tab);
  });
});
