// Figures read from the service, with the last one each client read: while
// the service cannot be reached, a read answers what was last read, so that
// every part of the console that shows the figure shows the same last known
// value (the dashboard's tiles and the status bar beside them).
import type { ApiClient } from '../../core/apiClient';
import { isUnreachable } from '../../core/serviceReach';

const lastRead = new WeakMap<ApiClient, Map<string, unknown>>();

export async function readOrLastKnown<T>(
  api: ApiClient,
  name: string,
  read: () => Promise<T>,
): Promise<T> {
  let known = lastRead.get(api);
  if (known === undefined) {
    known = new Map();
    lastRead.set(api, known);
  }
  try {
    const value = await read();
    known.set(name, value);
    return value;
  } catch (failure) {
    if (isUnreachable(failure) && known.has(name)) return known.get(name) as T;
    throw failure;
  }
}

export const billingRateOrLastKnown = <T>(api: ApiClient) =>
  readOrLastKnown(api, 'billingRate', () => api.billingRate<T>());

export const outstandingOrLastKnown = (api: ApiClient) =>
  readOrLastKnown(api, 'outstandingTotal', () => api.outstandingTotal());
