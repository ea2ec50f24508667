// Redirects that a route decides on while it draws. The hash router draws a
// change of address a moment after it happens, so a redirect decided for the
// address shown before must not replace the one the user has just moved to:
// it only goes ahead while the window still shows the route it was made for.
import { useCallback, useEffect } from 'react';
import { createPath, useLocation, useNavigate, type Path } from 'react-router';

function decoded(path: string): string {
  try {
    return decodeURI(path);
  } catch {
    return path;
  }
}

// Whether the window's address still names `location`. A window without a
// route in its address (a memory router, or the first page before any
// route) has moved nowhere.
export function addressStillShows(location: Pick<Path, 'pathname' | 'search' | 'hash'>): boolean {
  const shown = window.location.hash.replace(/^#/, '');
  if (shown === '') return true;
  return decoded(shown) === decoded(createPath(location));
}

// Replaces the current route with `to`, unless the address has moved on.
export function useRedirect(): (to: string) => void {
  const navigate = useNavigate();
  const location = useLocation();
  return useCallback(
    (to: string) => {
      if (addressStillShows(location)) void navigate(to, { replace: true });
    },
    [navigate, location],
  );
}

// The component form, in place of the router's own redirect.
export function Redirect({ to }: { to: string }) {
  const redirect = useRedirect();
  useEffect(() => redirect(to), [redirect, to]);
  return null;
}
