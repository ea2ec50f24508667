// Notices a sign-in that the service no longer takes. Any request answered
// 401 asks GET /me; only /me answering 401 means the sign-in itself is gone
// (another 401 may be a refusal of that one request). Then the user is
// cleared, so that the console's guard asks /me again and, failing, leads to
// the sign-in page with the way back.
import { useEffect } from 'react';
import type { ApiClient } from '../../core/apiClient';

const isMe = (path: string) => path.replace(/^\//, '') === 'me';

export function useSignInCheck(api: ApiClient, signedIn: boolean, signOut: () => void): void {
  useEffect(() => {
    if (!signedIn) return;
    // One check at a time: the requests that fail together ask once.
    let checking = false;
    return api.onUnauthorized((path) => {
      if (isMe(path)) {
        signOut();
        return;
      }
      if (checking) return;
      checking = true;
      api
        .request('/me')
        .catch((error: unknown) => console.warn('could not check the sign-in', error))
        .finally(() => {
          checking = false;
        });
    });
  }, [api, signedIn, signOut]);
}
