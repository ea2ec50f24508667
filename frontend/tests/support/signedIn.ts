// The auth context of a console page test: a signed-in user of `accountId`
// with `api` as its client.
import type { ApiClient } from '../../src/core/apiClient';
import type { AuthContextValue } from '../../src/console/data/AuthProvider';

export function signedIn(api: unknown, accountId = 'a'): AuthContextValue {
  return {
    user: { id: 'u', org: { account_id: accountId } },
    setAuth: () => {},
    api: api as ApiClient,
    logout: async () => {},
  };
}
