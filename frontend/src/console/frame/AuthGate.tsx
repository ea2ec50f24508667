// Makes sure the signed-in user is loaded before any console page shows.
// Only the service refusing the sign-in leads to the sign-in page: while it
// cannot be reached, the user the console saved is shown (the pages show
// what they saved), and the service is asked again until it answers.
import { useEffect, useState } from 'react';
import { Navigate, Outlet, useLocation } from 'react-router';
import { isUnreachable } from '../../core/serviceReach';
import { useAuth, type ConsoleUser } from '../data/AuthProvider';
import { readSignedInUser } from '../data/savedUser';
import { consoleSiteUrl } from '../data/serviceAddresses';

export function AuthGate() {
  const { user, setAuth, api, accountId } = useAuth();
  const { pathname, search } = useLocation();
  const [failed, setFailed] = useState(false);

  useEffect(() => {
    if (user !== null) return;
    let live = true;
    api.me<ConsoleUser>().then(
      (me) => {
        if (live) setAuth(me);
      },
      (error: unknown) => {
        console.error('Failed to load the signed-in user', error);
        if (!live) return;
        if (!isUnreachable(error) || accountId === undefined) {
          setFailed(!isUnreachable(error));
          return;
        }
        readSignedInUser(accountId).then(
          (saved) => {
            if (live && saved !== undefined) setAuth(saved);
          },
          (failure: unknown) => console.error('Failed to read the saved user', failure),
        );
      },
    );
    return () => {
      live = false;
    };
  }, [api, user, setAuth, accountId]);

  if (failed && user === null) {
    const back = encodeURIComponent(`${consoleSiteUrl()}${pathname}${search}`);
    // With an account signed in before, the sign-in page says why it shows.
    const state = accountId !== undefined ? { signInRefused: true } : undefined;
    return <Navigate to={`/login?redirect_to=${back}`} replace state={state} />;
  }
  if (user !== null && typeof user.id === 'string' && user.id !== '') return <Outlet />;
  return <p style={{ padding: '20px 32px', color: 'var(--ink-mute)' }}>Loading...</p>;
}
