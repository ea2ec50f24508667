// The console's signed-in user, its API client and sign-out, the periodic
// background sync of the user's cached runs and projects, the check that
// the service still takes the sign-in, and the user asked for again while
// the service cannot be reached.
import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useState,
  type ReactNode,
} from 'react';
import { ApiClient } from '../../core/apiClient';
import { retryWhileUnreachable } from '../../core/reachRetry';
import { syncProjectsInBackground } from './projectSync';
import { syncRunsInBackground } from './runSync';
import { isConsoleUser, saveSignedInUser } from './savedUser';
import { apiBase, logoutUrl } from './serviceAddresses';
import { useSignInCheck } from './signInCheck';

export const periodicSyncMs = 60000;
export const visibleSyncGapMs = 10000;

// The record GET /me answers; the pages read its id and its organisation's
// account id.
export interface ConsoleUser {
  id: string;
  org: { account_id: string; [member: string]: unknown };
  [member: string]: unknown;
}

export interface AuthContextValue {
  user: ConsoleUser | null;
  setAuth: (user: ConsoleUser | null) => void;
  api: ApiClient;
  logout: () => Promise<void>;
  // The account of the sign-in the console was opened with, if known: what
  // the console saved of it is shown while the service cannot be reached.
  accountId?: string;
}

export const AuthContext = createContext<AuthContextValue | null>(null);

export function useAuth(): AuthContextValue {
  const value = useContext(AuthContext);
  if (value === null) throw new Error('Context has not been provided');
  return value;
}

function useCookieClient(): ApiClient {
  const [client] = useState(() => new ApiClient(undefined, { api_endpoint: apiBase() }));
  return client;
}

// Syncs now, every minute, and when the page becomes visible again at least
// 10 s after the last of these syncs.
function usePeriodicSync(api: ApiClient, user: ConsoleUser | null): void {
  useEffect(() => {
    if (user === null) return;
    let lastSync = 0;
    const sync = () => {
      lastSync = Date.now();
      syncRunsInBackground(api);
      syncProjectsInBackground(api);
    };
    sync();
    const interval = setInterval(sync, periodicSyncMs);
    const onVisibilityChange = () => {
      if (document.visibilityState === 'visible' && Date.now() - lastSync >= visibleSyncGapMs)
        sync();
    };
    document.addEventListener('visibilitychange', onVisibilityChange);
    return () => {
      clearInterval(interval);
      document.removeEventListener('visibilitychange', onVisibilityChange);
    };
  }, [api, user]);
}

// Keeps each signed-in user the service told, and takes the user it tells
// once it answers again after it could not be reached.
function useSignedInUserKept(
  api: ApiClient,
  user: ConsoleUser | null,
  setAuth: (user: ConsoleUser) => void,
): void {
  useEffect(() => {
    if (user === null) return;
    saveSignedInUser(user).catch((error: unknown) =>
      console.error('Failed to keep the signed-in user', error),
    );
  }, [user]);
  useEffect(
    () =>
      retryWhileUnreachable(api, (me) => {
        if (isConsoleUser(me)) setAuth(me);
      }),
    [api, setAuth],
  );
}

export function AuthProvider({
  children,
  api,
  onLogout,
  accountId,
}: {
  children: ReactNode;
  api?: ApiClient;
  onLogout?: () => void;
  accountId?: string;
}) {
  const cookieClient = useCookieClient();
  const client = api ?? cookieClient;
  const [user, setAuth] = useState<ConsoleUser | null>(null);
  usePeriodicSync(client, user);
  const signOut = useCallback(() => setAuth(null), []);
  useSignInCheck(client, user !== null, signOut);
  useSignedInUserKept(client, user, setAuth);

  const logout = useCallback(async () => {
    if (onLogout !== undefined) {
      onLogout();
      return;
    }
    try {
      await fetch(logoutUrl(), { method: 'POST', credentials: 'include' });
      setAuth(null);
    } catch (error) {
      console.error('Failed to log out', error);
    }
  }, [onLogout]);

  const value = useMemo(
    () => ({ user, setAuth, api: client, logout, accountId }),
    [user, client, logout, accountId],
  );
  return <AuthContext.Provider value={value}>{children}</AuthContext.Provider>;
}
