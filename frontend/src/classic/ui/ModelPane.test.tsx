import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Emitter } from '../model/emitter';
import type { Model } from '../model/model';
import type { Session } from '../model/session';
import { ModelPane } from './ModelPane';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

function fakeModel(chid: string, parts: { stored?: boolean; deprecated?: boolean } = {}): Model {
  const model = {
    chid,
    hasLocal: false,
    hasStored: parts.stored ?? true,
    hasRunning: false,
    deprecated: parts.deprecated ?? false,
    archived: false,
  } as unknown as Model;
  (model as { updated: Emitter<Model> }).updated = new Emitter(model);
  return model;
}

function fakeSession(chids: string[], refreshAnswers: (number | undefined)[]) {
  const list = { updated: undefined as unknown as Emitter<unknown> };
  list.updated = new Emitter<unknown>(list);
  const mList = Object.assign(list, {
    models: vi.fn(async () => new Map(chids.map((chid) => [chid, fakeModel(chid)]))),
    updateRemote: vi.fn(async () => refreshAnswers.shift()),
    syncDb: vi.fn(async () => {}),
  });
  return { session: { mList } as unknown as Session, mList };
}

function renderPane(session: Session) {
  render(
    <ModelPane
      session={session}
      loading={false}
      currentModel={undefined}
      onSelectModel={() => {}}
      onModelMenu={() => {}}
    />,
  );
}

const entries = () => [...document.querySelectorAll('#model-list li')].map((li) => li.id);

describe('ModelPane', () => {
  it('lists the models by CHID and reads them again only when the refresh answer changes', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const { session, mList } = fakeSession(['b', 'A', 'a', 'c'], [5, 5, 7, undefined]);
    render(
      <ModelPane
        session={session}
        loading={false}
        currentModel={undefined}
        onSelectModel={() => {}}
        onModelMenu={() => {}}
        refreshMs={1000}
      />,
    );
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

  it('resynchronises in full and reads the list again', async () => {
    const { session, mList } = fakeSession(['x'], []);
    renderPane(session);
    await waitFor(() => expect(entries()).toEqual(['x']));
    const changed = vi.fn();
    mList.updated.attach(changed);
    fireEvent.click(screen.getByRole('button', { name: 'Resynchronise' }));
    await waitFor(() => expect(mList.models).toHaveBeenCalledTimes(2));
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
    render(
      <ModelPane
        session={session}
        loading={false}
        currentModel={current}
        onSelectModel={() => {}}
        onModelMenu={() => {}}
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
  });

  it('shows the loading line while the first synchronisation runs, and selects a clicked entry', async () => {
    const { session } = fakeSession(['x', 'y'], []);
    const onSelect = vi.fn();
    render(
      <ModelPane
        session={session}
        loading
        currentModel={undefined}
        onSelectModel={onSelect}
        onModelMenu={() => {}}
      />,
    );
    expect(screen.getByText('Loading models…')).toBeTruthy();
    await waitFor(() => expect(entries()).toEqual(['x', 'y']));
    fireEvent.click(document.getElementById('y')!);
    expect((onSelect.mock.calls[0][0] as Model).chid).toBe('y');
  });

  it('offers the model menu for a right-clicked entry and keeps the web view menu away', async () => {
    const { session } = fakeSession(['x'], []);
    const onMenu = vi.fn();
    render(
      <ModelPane
        session={session}
        loading={false}
        currentModel={undefined}
        onSelectModel={() => {}}
        onModelMenu={onMenu}
      />,
    );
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
