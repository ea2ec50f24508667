// The hand-over between the two interfaces. Each one is a page of its own;
// moving between them is a full page load, so what crosses over goes through
// storage: the remembered preferred view (local storage, survives restarts)
// and the account the next page is to open (session storage).

export const PREFERRED_VIEW_KEY = 'VaskorPreferredView';
export const ACTIVE_ACCOUNT_KEY = 'VaskorActiveAccount';

// Where the window goes; tests put their own in its place.
export const pageNavigation = {
  assign(url: string): void {
    window.location.assign(url);
  },
  replace(url: string): void {
    window.location.replace(url);
  },
};

// The credential id of the preferred view, when one is stored and valid.
export function readPreferredView(): string | undefined {
  const stored = localStorage.getItem(PREFERRED_VIEW_KEY);
  if (stored === null) return undefined;
  try {
    const view = JSON.parse(stored) as unknown;
    if (typeof view !== 'object' || view === null) return undefined;
    const { view: kind, accountId } = view as { view?: unknown; accountId?: unknown };
    return kind === 'console' && typeof accountId === 'string' ? accountId : undefined;
  } catch {
    return undefined;
  }
}

export function switchToConsole(credentialId: string): void {
  localStorage.setItem(
    PREFERRED_VIEW_KEY,
    JSON.stringify({ view: 'console', accountId: credentialId }),
  );
  sessionStorage.setItem(ACTIVE_ACCOUNT_KEY, credentialId);
  pageNavigation.assign('/console.html');
}

export function redirectToPreferredView(): boolean {
  const accountId = readPreferredView();
  if (accountId === undefined) return false;
  sessionStorage.setItem(ACTIVE_ACCOUNT_KEY, accountId);
  pageNavigation.replace('/console.html');
  return true;
}

export function switchToClassic({ resume }: { resume: boolean }): void {
  localStorage.removeItem(PREFERRED_VIEW_KEY);
  if (!resume) sessionStorage.removeItem(ACTIVE_ACCOUNT_KEY);
  pageNavigation.assign('/index.html');
}

export function activeAccountId(): string | undefined {
  return sessionStorage.getItem(ACTIVE_ACCOUNT_KEY) ?? undefined;
}

// What the first call of this page took; later calls answer the same.
let taken: { id: string | undefined } | undefined;

export function takeActiveAccount(): string | undefined {
  if (taken === undefined) {
    taken = { id: activeAccountId() };
    sessionStorage.removeItem(ACTIVE_ACCOUNT_KEY);
  }
  return taken.id;
}
