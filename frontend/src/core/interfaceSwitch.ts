// Which of the two interfaces the user chose last.
export type PreferredView = 'classic' | 'console';

export const PREFERRED_VIEW_KEY = 'VaskorPreferredView';

export function preferredView(storage: Storage = window.localStorage): PreferredView {
  return storage.getItem(PREFERRED_VIEW_KEY) === 'console' ? 'console' : 'classic';
}
