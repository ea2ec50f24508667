import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  nextSearch,
  searchModels,
  startSearch,
  startSettings,
  type SearchedModel,
  type SearchSettings,
} from './modelSearch';

interface Item {
  chid: string;
  local?: boolean;
  s3?: boolean;
  ec2?: boolean;
  deprecated?: boolean;
  archived?: boolean;
}

function modelsOf(items: Item[]): SearchedModel[] {
  return items.map((item) => ({
    chid: item.chid,
    hasLocal: item.local ?? false,
    hasStored: item.s3 ?? false,
    hasRunning: item.ec2 ?? false,
    deprecated: item.deprecated ?? false,
    archived: item.archived ?? false,
  }));
}

// Types into the field and switches as the user would, one step after another.
function searcher(items: Item[]) {
  const models = modelsOf(items);
  let search = startSearch;
  return (text: string, settings: Partial<SearchSettings> = {}) => {
    search = nextSearch(search, text, { ...startSettings, ...settings });
    return searchModels(models, search).map((model) => model.chid);
  };
}

afterEach(() => vi.restoreAllMocks());

describe('the quick search', () => {
  const items: Item[] = [
    { chid: 'fire(1)', local: true },
    { chid: 'fire1', s3: true },
    { chid: 'Fire1_b', ec2: true },
    { chid: 'house', local: true },
  ];

  it.each([
    ['fire(1)', false, ['fire(1)']],
    ['fire(1)', true, ['fire1', 'Fire1_b']],
    ['FIRE', false, ['fire(1)', 'fire1', 'Fire1_b']],
    ['^fire1$', true, ['fire1']],
    ['^fire1$', false, []],
    ['[a-z]+\\(', false, []],
    ['', true, ['fire(1)', 'fire1', 'Fire1_b', 'house']],
  ])('the text %j with "Use Regex" %s shows %j', (text, regex, expected) => {
    expect(searcher(items)(text, { incRegExp: regex })).toEqual(expected);
  });

  it('reports a text that is not an expression and leaves the list as it was, switches included', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const run = searcher(items);
    expect(run('house')).toEqual(['house']);
    expect(run('fire(')).toEqual(['house']);
    expect(run('fire(', { incLocal: false })).toEqual(['house']);
    expect(warn).toHaveBeenCalledTimes(2);
    // taken as plain text, the same characters are a search again
    expect(run('fire(', { incRegExp: false })).toEqual(['fire(1)']);
  });

  it('notes the text that is not an expression until a valid one is typed', () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const settings = { ...startSettings };
    const invalid = nextSearch(nextSearch(startSearch, 'ward', settings), '(ward', settings);
    expect(invalid.invalidText).toBe('(ward');
    expect(invalid.pattern).toEqual(/ward/i);
    expect(nextSearch(invalid, '(ward)', settings).invalidText).toBeUndefined();
  });

  it.each<[Partial<SearchSettings>, string[]]>([
    [{}, ['local', 'stored', 'running', 'both']],
    [{ incLocal: false }, ['stored', 'running', 'both']],
    [{ incS3: false, incEC2: false }, ['local', 'both']],
    [{ incDeprecated: true }, ['local', 'stored', 'running', 'both', 'old']],
    [{ incArchived: true }, ['local', 'stored', 'running', 'both', 'boxed']],
    [{ incLocal: false, incS3: false, incEC2: false, incDeprecated: true, incArchived: true }, []],
  ])('the kind switches %j show %j', (settings, expected) => {
    const run = searcher([
      { chid: 'local', local: true },
      { chid: 'stored', s3: true },
      { chid: 'running', ec2: true },
      { chid: 'both', local: true, s3: true },
      { chid: 'old', s3: true, deprecated: true },
      { chid: 'boxed', s3: true, archived: true },
      { chid: 'nothing' },
    ]);
    expect(run('', settings).sort()).toEqual(expected.sort());
  });
});
