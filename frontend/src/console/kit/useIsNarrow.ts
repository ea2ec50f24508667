// True while the window is narrow enough for the console's compact layout.
import { useSyncExternalStore } from 'react';

export const narrowQuery = '(max-width: 760px)';

function mediaQuery(): MediaQueryList | null {
  if (typeof window === 'undefined' || typeof window.matchMedia !== 'function') return null;
  return window.matchMedia(narrowQuery);
}

function subscribe(onChange: () => void): () => void {
  const query = mediaQuery();
  if (query === null) return () => {};
  query.addEventListener('change', onChange);
  return () => query.removeEventListener('change', onChange);
}

function isNarrowNow(): boolean {
  return mediaQuery()?.matches ?? false;
}

function isNarrowOnServer(): boolean {
  return false;
}

export function useIsNarrow(): boolean {
  return useSyncExternalStore(subscribe, isNarrowNow, isNarrowOnServer);
}
