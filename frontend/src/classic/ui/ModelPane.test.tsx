import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { layOutLists } from '../../../tests/support/listLayout';
import { Emitter } from '../model/emitter';
import type { Model } from '../model/model';
import type { Session } from '../model/session';
import { attachClassicStylesheet, isShown } from './classicStylesheet';
import { ModelPane, type ModelPaneProps } from './ModelPane';

// A list 770 pixels high, entries 105 high (the CHID and three meters) and
// 5 apart: seven entries in view.
let restoreLayout = () => {};
beforeEach(() => {
  restoreLayout = layOutLists(770, 105);
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
  restoreLayout();
});

interface ModelParts {
  local?: boolean;
  stored?: boolean;
  running?: boolean;
  deprecated?: boolean;
  archived?: boolean;
}

function fakeModel(chid: string, parts: ModelParts = {}): Model {
  const model = {
    chid,
    hasLocal: parts.local ?? false,
    hasStored: parts.stored ?? true,
    hasRunning: parts.running ?? false,
    deprecated: parts.deprecated ?? false,
    archived: parts.archived ?? false,
  } as unknown as Model;
  (model as { updated: Emitter<Model> }).updated = new Emitter(model);
  return model;
}

function fakeSession(
  chids: (string | [string, ModelParts])[],
  refreshAnswers: (number | undefined)[],
) {
  const list = { updated: undefined as unknown as Emitter<unknown> };
  list.updated = new Emitter<unknown>(list);
  const models = chids.map((entry) =>
    typeof entry === 'string' ? fakeModel(entry) : fakeModel(...entry),
  );
  const mList = Object.assign(list, {
    models: vi.fn(async () => new Map(models.map((model) => [model.chid, model]))),
    updateRemote: vi.fn(async () => refreshAnswers.shift()),
    syncDb: vi.fn(async () => {}),
  });
  return { session: { mList } as unknown as Session, mList };
}

function pane(session: Session, props: Partial<ModelPaneProps> = {}) {
  return (
    <ModelPane
      session={session}
      loading={false}
      currentModel={undefined}
      onSelectModel={() => {}}
      onModelMenu={() => {}}
      onSelectionHidden={() => {}}
      {...props}
    />
  );
}

function renderPane(session: Session, props: Partial<ModelPaneProps> = {}) {
  return render(pane(session, props));
}

// The entries drawn.
const entries = () => [...document.querySelectorAll('#model-list li')].map((li) => li.id);

describe('ModelPane', () => {
  it('lists the models by CHID and reads them again only when the refresh answer changes', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const { session, mList } = fakeSession(['b', 'A', 'a', 'c'], [5, 5, 7, undefined]);
    renderPane(session, { refreshMs: 1000 });
    await waitFor(() => expect(entries()).toEqual(['a', 'A', 'b', 'c']));
    expect(mList.models).toHaveBeenCalledTimes(1);
    const tick = async () => {
      await act(async () => vi.advanceTimersByTime(1000));
      await act(async () => {});
    };
    await tick(); // 0 -> 5: read again
    await tick(); // 5 -> 5: not read
    expect(mList.models).toHaveBeenCalledTimes(2);
    await tick(); // 5 -> 7: read again
    await tick(); // none answers 0: read again
    expect(mList.updateRemote).toHaveBeenCalledTimes(4);
    expect(mList.models).toHaveBeenCalledTimes(4);
    expect(screen.getByText('4/4')).toBeTruthy();
  });

  it('resynchronises in full, showing the list and the sync meanwhile, and reads the list again', async () => {
    const { session, mList } = fakeSession(['x'], []);
    let synced = () => {};
    mList.syncDb = vi.fn(() => new Promise<void>((resolve) => (synced = resolve)));
    renderPane(session);
    await waitFor(() => expect(entries()).toEqual(['x']));
    const changed = vi.fn();
    mList.updated.attach(changed);
    fireEvent.click(screen.getByRole('button', { name: 'Resynchronise' }));
    expect(await screen.findByText('Resynchronising…')).toBeTruthy();
    expect(entries()).toEqual(['x']);
    expect(
      (screen.getByRole('button', { name: 'Resynchronise' }) as HTMLButtonElement).disabled,
    ).toBe(true);
    await act(async () => synced());
    await waitFor(() => expect(mList.models).toHaveBeenCalledTimes(2));
    expect(screen.queryByText('Resynchronising…')).toBeNull();
    expect(mList.syncDb).toHaveBeenCalledWith({ force: true });
    expect(changed).toHaveBeenCalled();
  });

  it.each([
    ['the sync succeeds', async () => {}],
    ['the sync fails (offline)', async () => Promise.reject(new TypeError('Failed to fetch'))],
  ])('reads the list again after adding a local model when %s', async (_, syncDb) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { session, mList } = fakeSession(['x'], []);
    Object.assign(mList, { chooseLocal: vi.fn(async () => true), syncDb: vi.fn(syncDb) });
    renderPane(session);
    await waitFor(() => expect(entries()).toEqual(['x']));
    const changed = vi.fn();
    mList.updated.attach(changed);
    fireEvent.click(screen.getByRole('button', { name: 'Add Local Model' }));
    await waitFor(() => expect(mList.models).toHaveBeenCalledTimes(2));
    expect(mList.syncDb).toHaveBeenCalledWith();
    expect(changed).toHaveBeenCalled();
  });

  it('the selected model takes what a background refresh read, and stays in the list', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const { session, mList } = fakeSession(['x', 'y'], [5]);
    const current = Object.assign(fakeModel('y'), { session, refreshFrom: vi.fn() });
    const hidden = vi.fn();
    render(
      <ModelPane
        session={session}
        loading={false}
        currentModel={current}
        onSelectModel={() => {}}
        onModelMenu={() => {}}
        onSelectionHidden={hidden}
        refreshMs={1000}
      />,
    );
    await waitFor(() => expect(entries()).toEqual(['x', 'y']));
    await act(async () => vi.advanceTimersByTime(1000));
    await waitFor(() => expect(mList.models).toHaveBeenCalledTimes(2));
    await waitFor(() => expect(current.refreshFrom).toHaveBeenCalledTimes(2));
    const fresh = (await mList.models.mock.results[1].value) as Map<string, Model>;
    expect(current.refreshFrom).toHaveBeenLastCalledWith(expect.objectContaining({ chid: 'y' }));
    expect(fresh.get('y')).toBe(current);
    expect(hidden).not.toHaveBeenCalled();
  });

  it('shows the loading line while the first synchronisation runs, and selects a clicked entry', async () => {
    const { session } = fakeSession(['x', 'y'], []);
    const onSelect = vi.fn();
    renderPane(session, { loading: true, onSelectModel: onSelect });
    expect(screen.getByText('Loading models…')).toBeTruthy();
    await waitFor(() => expect(entries()).toEqual(['x', 'y']));
    fireEvent.click(document.getElementById('y')!);
    expect((onSelect.mock.calls[0][0] as Model).chid).toBe('y');
  });

  it('keeps the loading line until the models read after the loading are shown', async () => {
    const { session, mList } = fakeSession(['x'], []);
    const { rerender } = renderPane(session, { loading: true });
    await waitFor(() => expect(entries()).toEqual(['x']));
    // the first synchronisation has ended; the read that follows it is slow
    let answer: (models: Map<string, Model>) => void = () => {};
    mList.models.mockImplementationOnce(
      () =>
        new Promise((resolve) => {
          answer = resolve;
        }),
    );
    const props = {
      session,
      currentModel: undefined,
      onSelectModel: () => {},
      onModelMenu: () => {},
      onSelectionHidden: () => {},
    };
    rerender(<ModelPane {...props} loading={false} />);
    await waitFor(() => expect(mList.models).toHaveBeenCalledTimes(2));
    expect(screen.getByText('Loading models…')).toBeTruthy();
    const y = fakeModel('y');
    answer(new Map([['y', y]]));
    await waitFor(() => expect(entries()).toEqual(['y']));
    expect(screen.queryByText('Loading models…')).toBeNull();
  });

  it('offers the model menu for a right-clicked entry and keeps the web view menu away', async () => {
    const { session } = fakeSession(['x'], []);
    const onMenu = vi.fn();
    renderPane(session, { onModelMenu: onMenu });
    await waitFor(() => expect(entries()).toEqual(['x']));
    const onLabel = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    document.querySelector('#x .model-label')!.dispatchEvent(onLabel);
    expect(onLabel.defaultPrevented).toBe(true);
    expect((onMenu.mock.calls[0][0] as Model).chid).toBe('x');
    const elsewhere = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    document.body.dispatchEvent(elsewhere);
    expect(elsewhere.defaultPrevented).toBe(true);
    expect(onMenu).toHaveBeenCalledOnce();
  });
});

describe('ModelPane with the page stylesheet', () => {
  let detach: () => void = () => {};
  afterEach(() => detach());

  const kinds: [string, ModelParts][] = [
    ['hotel_corridor_7', { stored: true }],
    ['office_fire', { stored: false, local: true }],
    ['warehouse', { stored: false, running: true }],
    ['old_hotel', { deprecated: true }],
    ['boxed_hotel', { archived: true }],
    ['nothing_left', { stored: false }],
  ];
  // The drawn entries, each of which must be on screen.
  const shownIds = () => {
    const drawn = [...document.querySelectorAll('#model-list li')];
    expect(drawn.filter((li) => !isShown(li)).map((li) => li.id)).toEqual([]);
    return drawn.map((li) => li.id);
  };

  async function renderKinds() {
    detach = attachClassicStylesheet();
    renderPane(fakeSession(kinds, []).session);
    await waitFor(() => expect(entries()).toHaveLength(3));
  }

  function type(field: HTMLInputElement, text: string) {
    fireEvent.change(field, { target: { value: text } });
    fireEvent.keyUp(field, { key: text.slice(-1) });
  }

  function switchOn(label: string) {
    fireEvent.click(screen.getByRole('switch', { name: label }));
  }

  it('draws only what the switches let through: no archived, deprecated or empty model', async () => {
    await renderKinds();
    expect(shownIds()).toEqual(['hotel_corridor_7', 'office_fire', 'warehouse']);
    expect(screen.getByText('3/6')).toBeTruthy();
  });

  it('leaves only the entries whose CHID matches the typed text on screen', async () => {
    await renderKinds();
    const field = document.getElementById('search') as HTMLInputElement;
    fireEvent.change(field, { target: { value: 'hotel' } });
    fireEvent.keyUp(field, { key: 'l' });
    expect(shownIds()).toEqual(['hotel_corridor_7']);
    expect(screen.getByText('1/6')).toBeTruthy();
    switchOn('Deprecated');
    switchOn('Archived');
    await waitFor(() =>
      expect(shownIds()).toEqual(['boxed_hotel', 'hotel_corridor_7', 'old_hotel']),
    );
  });

  it.each<[string, (field: HTMLInputElement) => void, boolean]>([
    ['a text it does not match', (field) => type(field, 'corridor'), true],
    ['switching its kind off', () => switchOn('Local'), true],
    ['a text it matches', (field) => type(field, 'office'), false],
    // the list stays as it was
    ['a text that is not a valid expression', (field) => type(field, 'office('), false],
  ])(
    'lets go of the selected model only when the search hides it: %s',
    async (_, search, letGo) => {
      detach = attachClassicStylesheet();
      const { session } = fakeSession(kinds, []);
      const hidden = vi.fn();
      const { rerender } = renderPane(session, { onSelectionHidden: hidden });
      await waitFor(() => expect(entries()).toHaveLength(3));
      const office = (await session.mList.models()).get('office_fire');
      rerender(pane(session, { currentModel: office, onSelectionHidden: hidden }));
      search(document.getElementById('search') as HTMLInputElement);
      expect(shownIds().includes('office_fire')).toBe(!letGo);
      expect(hidden).toHaveBeenCalledTimes(letGo ? 1 : 0);
    },
  );

  it('surrounds a shown deprecated model in grey, the others in the entry colour', async () => {
    await renderKinds();
    switchOn('Deprecated');
    await waitFor(() => expect(shownIds()).toContain('old_hotel'));
    const background = (id: string) =>
      getComputedStyle(document.getElementById(id)!).backgroundColor;
    expect(background('old_hotel')).toBe('rgb(211, 211, 211)');
    expect(background('hotel_corridor_7')).toBe('rgb(129, 202, 196)');
  });
});

describe('ModelPane with thousands of models', () => {
  const chids = Array.from({ length: 2000 }, (_, i) => `m${String(i).padStart(4, '0')}`);
  const list = () => document.getElementById('model-list')!;
  const places = () =>
    [...list().querySelectorAll('li')].map((li) => [
      li.getAttribute('aria-posinset'),
      li.getAttribute('aria-setsize'),
    ]);

  it('draws only the entries in view and around it, each telling its place among all', async () => {
    renderPane(fakeSession(chids, []).session);
    await waitFor(() => expect(entries()[0]).toBe('m0000'));
    const drawn = entries();
    expect(drawn.length).toBeGreaterThanOrEqual(7);
    expect(drawn.length).toBeLessThan(30);
    expect(drawn).toEqual(chids.slice(0, drawn.length));
    expect(places()).toEqual(drawn.map((_, i) => [String(i + 1), '2000']));
    expect(screen.getByText('2000/2000')).toBeTruthy();
    // the list's padding stands for the entries not drawn, below its own 8
    expect(list().style.paddingTop).toBe('8px');
    const below = 2000 - drawn.length;
    expect(list().style.paddingBottom).toBe(`${below * 110 + 8}px`);

    act(() => list().parentElement!.scrollTo({ top: 1_000_000 }));
    await waitFor(() => expect(entries().at(-1)).toBe('m1999'));
    expect(entries().length).toBeLessThan(30);
    expect(places().at(-1)).toEqual(['2000', '2000']);
    const above = Number(places()[0][0]) - 1;
    expect(list().style.paddingTop).toBe(`${above * 110 + 8}px`);
    expect(list().style.paddingBottom).toBe('8px');
  });

  it('searches all the models, then draws what the search and the switches let through', async () => {
    // from m1900 on, the odd ones are only local copies
    const kinds = chids.map((chid, i): [string, ModelParts] =>
      i >= 1900 && i % 2 === 1 ? [chid, { stored: false, local: true }] : [chid, {}],
    );
    renderPane(fakeSession(kinds, []).session);
    await waitFor(() => expect(entries()[0]).toBe('m0000'));
    const field = document.getElementById('search') as HTMLInputElement;
    fireEvent.change(field, { target: { value: 'm19' } });
    fireEvent.keyUp(field, { key: '9' });
    await waitFor(() => expect(entries()[0]).toBe('m1900'));
    expect(screen.getByText('100/2000')).toBeTruthy();
    expect(places()[0]).toEqual(['1', '100']);

    fireEvent.click(screen.getByRole('switch', { name: 'Local' }));
    await waitFor(() => expect(screen.getByText('50/2000')).toBeTruthy());
    const drawn = entries();
    expect(drawn.length).toBeGreaterThanOrEqual(7);
    expect(drawn).toEqual(chids.filter((_, i) => i >= 1900 && i % 2 === 0).slice(0, drawn.length));
    expect(places()[0]).toEqual(['1', '50']);
  });

  it('lists a model once it has something to show, without reading the list again', async () => {
    const { session, mList } = fakeSession(['a', ['b', { stored: false }]], []);
    renderPane(session);
    await waitFor(() => expect(entries()).toEqual(['a']));
    const b = (await mList.models()).get('b')!;
    act(() => {
      Object.assign(b, { hasStored: true });
      b.updated.notify();
    });
    expect(entries()).toEqual(['a', 'b']);
    expect(screen.getByText('2/2')).toBeTruthy();
    expect(mList.models).toHaveBeenCalledTimes(2); // the pane's one reading and this test's
  });
});
