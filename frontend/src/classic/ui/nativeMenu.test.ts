import { afterEach, describe, expect, it, vi } from 'vitest';
import { setShellBridge } from '../../core/shell';
import { FakeShell } from '../../../tests/support/fakeShell';
import type { Model } from '../model/model';
import { modelMenuEntries, popupMenu, type MenuItem } from './nativeMenu';

afterEach(() => {
  setShellBridge(undefined);
  vi.restoreAllMocks();
});

function modelWith(deprecated: boolean) {
  const calls: string[] = [];
  const step = (name: string) => async () => {
    calls.push(name);
  };
  const model = {
    deprecated,
    deprecate: step('deprecate'),
    undeprecate: step('undeprecate'),
    syncModel: step('syncModel'),
    syncFromDb: step('syncFromDb'),
    updated: { notify: () => calls.push('updated') },
  } as unknown as Model;
  return { model, calls };
}

describe('modelMenuEntries', () => {
  it.each([
    [false, ['deprecate-model', 'refresh-indicator']],
    [true, ['undeprecate-model', 'refresh-indicator']],
  ])('a model deprecated %s offers %j', (deprecated, enabled) => {
    const entries = modelMenuEntries(modelWith(deprecated).model);
    expect(entries.map((e) => (e === 'separator' ? e : e.id))).toEqual([
      'deprecate-model',
      'undeprecate-model',
      'separator',
      'refresh-indicator',
      'verify-input',
    ]);
    const items = entries.filter((e): e is MenuItem => e !== 'separator');
    expect(items.filter((i) => i.enabled).map((i) => i.id)).toEqual(enabled);
  });

  it('refreshes the indicator from the service, then from the database, then redraws', async () => {
    const { model, calls } = modelWith(false);
    const refresh = modelMenuEntries(model)[3] as MenuItem;
    refresh.action!();
    await vi.waitFor(() => expect(calls).toEqual(['syncModel', 'syncFromDb', 'updated']));
  });
});

describe('popupMenu', () => {
  it('builds the menu with a handler per item and shows it; a chosen item runs its action', async () => {
    const shell = new FakeShell()
      .on('plugin:menu|new', () => [7, 'menu'])
      .on('plugin:menu|popup', () => null);
    setShellBridge(shell);
    const action = vi.fn();
    await popupMenu([{ id: 'a', text: 'A', enabled: true, action }, 'separator']);
    expect(shell.commandCalls('plugin:menu|new')[0].args).toEqual({
      kind: 'Menu',
      options: {
        items: [
          { id: 'a', text: 'A', enabled: true, handler: { __channel: 0 } },
          { item: 'Separator' },
        ],
      },
    });
    expect(shell.commandCalls('plugin:menu|popup')[0].args).toEqual({ rid: 7 });
    shell.channels[0]('a');
    expect(action).toHaveBeenCalledOnce();
  });

  it('writes a menu the shell cannot show to the console and goes on', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    setShellBridge(new FakeShell().on('plugin:menu|new', () => [1, 'menu']));
    await expect(popupMenu([{ id: 'a', text: 'A', enabled: true }])).resolves.toBeUndefined();
    expect(error).toHaveBeenCalledWith(
      'could not show the menu',
      'Command plugin:menu|popup not found',
    );
  });
});
