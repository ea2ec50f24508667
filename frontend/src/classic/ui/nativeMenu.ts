// The shell's native pop-up menus: built from items, shown at the pointer.
import { channel, invokePlugin } from '../../core/shell';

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
