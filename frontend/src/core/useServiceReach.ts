// The reach of the service as a client last found it, for a page to show.
import { useCallback, useSyncExternalStore } from 'react';
import type { ApiClient } from './apiClient';
import type { Reach } from './serviceReach';

export function useServiceReach(api: Pick<ApiClient, 'reach'>): {
  reach: Reach;
  failure: string | undefined;
} {
  const subscribe = useCallback((onChange: () => void) => api.reach.onChange(onChange), [api]);
  const reach = useSyncExternalStore(subscribe, () => api.reach.reach);
  const failure = useSyncExternalStore(subscribe, () => api.reach.failure);
  return { reach, failure };
}
