// Makes sure the signed-in user is loaded before any console page shows.
import { useEffect, useState } from 'react';
import { Navigate, Outlet, useLocation } from 'react-router';
import { useAuth, type ConsoleUser } from '../data/AuthProvider';
import { consoleSiteUrl } from '../data/serviceAddresses';

export function AuthGate() {
  const { user, setAuth, api } = useAuth();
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
        if (live) setFailed(true);
      },
    );
    return () => {
      live = false;
    };
  }, [api, user, setAuth]);

  if (failed && user === null) {
    const back = encodeURIComponent(`${consoleSiteUrl()}${pathname}${search}`);
    return <Navigate to={`/login?redirect_to=${back}`} replace />;
  }
  if (user !== null && typeof user.id === 'string' && user.id !== '') return <Outlet />;
  return <p style={{ padding: '20px 32px', color: 'var(--ink-mute)' }}>Loading...</p>;
}
