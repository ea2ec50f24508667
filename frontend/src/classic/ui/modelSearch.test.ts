import { afterEach, describe, expect, it, vi } from 'vitest';
import { ModelSearch, startSettings, type SearchSettings } from './modelSearch';

interface Item {
  chid: string;
  local?: boolean;
  s3?: boolean;
  ec2?: boolean;
  deprecated?: boolean;
  archived?: boolean;
}

function listOf(items: Item[]) {
  document.body.innerHTML = '<input id="search"><span id="stat"></span><ul id="model-list"></ul>';
  const list = document.getElementById('model-list')!;
  for (const item of items) {
    const li = document.createElement('li');
    li.id = item.chid;
    li.dataset.chid = item.chid;
    li.dataset.haslocal = String(item.local ?? false);
    li.dataset.hass3 = String(item.s3 ?? false);
    li.dataset.hasec2 = String(item.ec2 ?? false);
    li.dataset.deprecated = String(item.deprecated ?? false);
    li.dataset.archived = String(item.archived ?? false);
    list.append(li);
  }
  const field = document.getElementById('search') as HTMLInputElement;
  const search = new ModelSearch(list, field, document.getElementById('stat'));
  const shown = () =>
    [...list.querySelectorAll('li')]
      .filter((li) => !li.classList.contains('hide-model-entry'))
      .map((li) => li.id);
  const run = (text: string, settings: Partial<SearchSettings> = {}) => {
    field.value = text;
    search.updateSetting({ ...startSettings, ...settings });
    return shown();
  };
  return { search, run, stat: () => document.getElementById('stat')!.textContent };
}

afterEach(() => vi.restoreAllMocks());

describe('ModelSearch', () => {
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
    const { run } = listOf(items);
    expect(run(text, { incRegExp: regex })).toEqual(expected);
  });

  it('reports a text that is not an expression and leaves the list unchanged', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const { run, stat } = listOf(items);
    expect(run('house')).toEqual(['house']);
    expect(run('fire(')).toEqual(['house']);
    expect(stat()).toBe('1/4');
    expect(warn).toHaveBeenCalledOnce();
  });

  it.each<[Partial<SearchSettings>, string[]]>([
    [{}, ['local', 'stored', 'running', 'both']],
    [{ incLocal: false }, ['stored', 'running', 'both']],
    [{ incS3: false, incEC2: false }, ['local', 'both']],
    [{ incDeprecated: true }, ['local', 'stored', 'running', 'both', 'old']],
    [{ incArchived: true }, ['local', 'stored', 'running', 'both', 'boxed']],
    [{ incLocal: false, incS3: false, incEC2: false, incDeprecated: true, incArchived: true }, []],
  ])('the kind switches %j show %j', (settings, expected) => {
    const { run } = listOf([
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

  it('counts the shown entries of all', () => {
    const { run, stat } = listOf(
      Array.from({ length: 10 }, (_, i) => ({ chid: i < 3 ? `match${i}` : `other${i}`, s3: true })),
    );
    expect(stat()).toBe('10/10');
    run('match');
    expect(stat()).toBe('3/10');
  });

  it('reads the flags in any letter case and anything else as false', () => {
    const { run, search } = listOf([{ chid: 'a' }, { chid: 'b' }]);
    search.list.querySelector('#a')!.setAttribute('data-haslocal', 'TRUE');
    search.list.querySelector('#b')!.setAttribute('data-haslocal', 'yes');
    search.reInit();
    expect(run('')).toEqual(['a']);
  });

  it('cannot start without a list', () => {
    expect(() => new ModelSearch(null, document.createElement('input'), null)).toThrow(
      'search initialisation failed (no model_list)',
    );
  });
});
