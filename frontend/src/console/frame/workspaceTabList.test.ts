import { describe, expect, it } from 'vitest';
import {
  closeTab,
  openTab,
  parseTabKey,
  reorderTabs,
  tabKey,
  tabPath,
  type WorkspaceTab,
} from './workspaceTabList';

const p = (id: string): WorkspaceTab => ({ kind: 'project', id });
const w = (id: string): WorkspaceTab => ({ kind: 'workspace', id });
const keys = (tabs: WorkspaceTab[]) => tabs.map(tabKey);
const all = () => true;

describe('tab keys and paths', () => {
  it.each([
    ['project:abc', p('abc')],
    ['workspace:w1', w('w1')],
    ['abc', p('abc')],
    ['folder:x', p('folder:x')],
    ['project:a:b', p('a:b')],
  ])('%s reads as %o', (key, tab) => {
    expect(parseTabKey(key)).toEqual(tab);
  });

  it('paths: singular for a project, plural for a workspace', () => {
    expect([tabPath(p('1')), tabPath(w('2'))]).toEqual(['/workspace/1', '/workspaces/2']);
  });
});

describe('openTab', () => {
  it.each([
    ['appends a new tab', [p('a'), w('b')], p('c'), ['project:a', 'workspace:b', 'project:c']],
    [
      'moves an open tab to the end',
      [p('a'), w('b'), p('c')],
      p('a'),
      ['workspace:b', 'project:c', 'project:a'],
    ],
    ['keeps kinds apart', [p('a')], w('a'), ['project:a', 'workspace:a']],
  ])('%s', (_, tabs, tab, expected) => {
    expect(keys(openTab(tabs, tab))).toEqual(expected);
  });
});

describe('closeTab', () => {
  const three = [p('a'), p('b'), w('c')];
  it.each([
    [
      'the selected middle tab selects the one that followed',
      three,
      p('b'),
      p('b'),
      all,
      ['project:a', 'workspace:c'],
      'workspace:c',
    ],
    [
      'the selected last tab selects the new last',
      three,
      w('c'),
      w('c'),
      all,
      ['project:a', 'project:b'],
      'project:b',
    ],
    [
      'the selected first tab selects the next',
      three,
      p('a'),
      p('a'),
      all,
      ['project:b', 'workspace:c'],
      'project:b',
    ],
    ['the only tab leaves nothing to select', [p('a')], p('a'), p('a'), all, [], undefined],
    [
      'positions count among existing tabs only',
      [p('gone'), p('a'), p('b'), p('c')],
      p('b'),
      p('b'),
      (t: WorkspaceTab) => t.id !== 'gone',
      ['project:gone', 'project:a', 'project:c'],
      'project:c',
    ],
    [
      'no existing tab left leaves nothing to select',
      [p('gone'), p('a')],
      p('a'),
      p('a'),
      (t: WorkspaceTab) => t.id !== 'gone',
      ['project:gone'],
      undefined,
    ],
  ])('closing %s', (_, tabs, closed, selected, exists, expectedTabs, expectedSelect) => {
    const result = closeTab(tabs, closed, selected, exists);
    expect(keys(result.tabs)).toEqual(expectedTabs);
    expect(result.selectionChanged).toBe(true);
    expect(result.select && tabKey(result.select)).toBe(expectedSelect);
  });

  it('closing a tab that is not selected keeps the selection', () => {
    const result = closeTab(three, p('a'), w('c'), all);
    expect(keys(result.tabs)).toEqual(['project:b', 'workspace:c']);
    expect(result.selectionChanged).toBe(false);
  });
});

describe('reorderTabs', () => {
  const tabs = [p('1'), p('2'), p('3'), p('4')];
  it.each([
    ['first onto third goes after the third', p('1'), p('3'), ['2', '3', '1', '4']],
    ['third onto first goes before the first', p('3'), p('1'), ['3', '1', '2', '4']],
    ['onto the next goes after it', p('2'), p('3'), ['1', '3', '2', '4']],
    ['onto the previous goes before it', p('3'), p('2'), ['1', '3', '2', '4']],
    ['last onto first', p('4'), p('1'), ['4', '1', '2', '3']],
    ['onto itself changes nothing', p('2'), p('2'), ['1', '2', '3', '4']],
    ['an unknown tab changes nothing', p('9'), p('2'), ['1', '2', '3', '4']],
  ])('%s', (_, dragged, target, expected) => {
    expect(reorderTabs(tabs, dragged, target).map((t) => t.id)).toEqual(expected);
  });
});
