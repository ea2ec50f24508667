// Where a successful sign-in goes: the target only when it is on the page's
// own origin, as a path within the console.

export const defaultSignInPath = '/workspace';

export function redirectPath(
  target: string | null | undefined,
  origin: string = window.location.origin,
): string {
  if (target === null || target === undefined) return defaultSignInPath;
  let url: URL;
  try {
    url = new URL(target, origin);
  } catch {
    return defaultSignInPath;
  }
  if (url.origin !== origin) return defaultSignInPath;
  return `${url.pathname}${url.search}${url.hash}`;
}

// The target as given when it can be read as an address, for the Microsoft
// sign-in to return to; none otherwise.
export function readableTarget(
  target: string | null | undefined,
  origin: string = window.location.origin,
): string | undefined {
  if (target === null || target === undefined) return undefined;
  try {
    new URL(target, origin);
    return target;
  } catch {
    return undefined;
  }
}
