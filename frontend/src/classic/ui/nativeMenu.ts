// The shell's native pop-up menus: built from items, shown at the pointer.
import { channel, invokePlugin } from '../../core/shell';
import type { Model } from '../model/model';

export interface MenuItem {
  id: string;
  text: string;
  enabled: boolean;
  action?: () => void;
}

export type MenuEntry = MenuItem | 'separator';

// Builds the menu and shows it; a failure is written to the console and the
// page goes on.
export async function popupMenu(entries: MenuEntry[]): Promise<void> {
  try {
    const items = entries.map((entry) =>
      entry === 'separator'
        ? { item: 'Separator' }
        : {
            id: entry.id,
            text: entry.text,
            enabled: entry.enabled,
            handler: channel(() => entry.action?.()),
          },
    );
    const [rid] = await invokePlugin<[number, string]>('menu', 'new', {
      kind: 'Menu',
      options: { items },
    });
    await invokePlugin('menu', 'popup', { rid });
  } catch (error) {
    console.error('could not show the menu', error);
  }
}

function report(what: string) {
  return (error: unknown) => console.error(what, error);
}

// The menu of a model of the list. Marking a model does not redraw it: the
// list shows the new mark at its next redraw.
export function modelMenuEntries(model: Model): MenuEntry[] {
  return [
    {
      id: 'deprecate-model',
      text: 'Deprecate Model',
      enabled: !model.deprecated,
      action: () => void model.deprecate().catch(report('could not deprecate the model')),
    },
    {
      id: 'undeprecate-model',
      text: 'Undeprecate Model',
      enabled: model.deprecated,
      action: () => void model.undeprecate().catch(report('could not undeprecate the model')),
    },
    'separator',
    {
      id: 'refresh-indicator',
      text: 'Refresh Indicator',
      enabled: true,
      action: () =>
        void model
          .syncModel()
          .then(() => model.syncFromDb())
          .then(() => model.updated.notify())
          .catch(report('could not refresh the model')),
    },
    { id: 'verify-input', text: 'Verify Input', enabled: false },
  ];
}
