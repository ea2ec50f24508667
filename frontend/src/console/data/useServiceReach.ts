// The reach of the service as the console's client last found it.
import { useCallback, useSyncExternalStore } from 'react';
import type { ApiClient } from '../../core/apiClient';
import type { Reach } from '../../core/serviceReach';

export function useServiceReach(api: ApiClient): { reach: Reach; failure: string | undefined } {
  const subscribe = useCallback((onChange: () => void) => api.reach.onChange(onChange), [api]);
  const reach = useSyncExternalStore(subscribe, () => api.reach.reach);
  const failure = useSyncExternalStore(subscribe, () => api.reach.failure);
  return { reach, failure };
}
