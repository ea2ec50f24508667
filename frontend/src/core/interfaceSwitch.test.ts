import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  ACTIVE_ACCOUNT_KEY,
  PREFERRED_VIEW_KEY,
  pageNavigation,
  readPreferredView,
  redirectToPreferredView,
  switchToClassic,
  switchToConsole,
} from './interfaceSwitch';

const account = 'vaskor.40718825.u1';
const stored = JSON.stringify({ view: 'console', accountId: account });

let navigations: string[];

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
  navigations = [];
  vi.spyOn(pageNavigation, 'assign').mockImplementation((url) => navigations.push(`push ${url}`));
  vi.spyOn(pageNavigation, 'replace').mockImplementation((url) =>
    navigations.push(`replace ${url}`),
  );
});

afterEach(() => vi.restoreAllMocks());

function storage() {
  return {
    preferred: localStorage.getItem(PREFERRED_VIEW_KEY),
    active: sessionStorage.getItem(ACTIVE_ACCOUNT_KEY),
  };
}

describe('readPreferredView', () => {
  it.each([
    [null, undefined],
    [stored, account],
    ['console', undefined],
    ['{not json', undefined],
    ['null', undefined],
    ['"console"', undefined],
    [JSON.stringify({ view: 'classic', accountId: account }), undefined],
    [JSON.stringify({ view: 'Console', accountId: account }), undefined],
    [JSON.stringify({ view: 'console', accountId: 7 }), undefined],
    [JSON.stringify({ view: 'console' }), undefined],
    [JSON.stringify({ view: 'console', accountId: '' }), ''],
  ])('stored %s reads as %s', (value, expected) => {
    if (value !== null) localStorage.setItem(PREFERRED_VIEW_KEY, value);
    expect(readPreferredView()).toBe(expected);
  });
});

interface Transition {
  name: string;
  before: { preferred: string | null; active: string | null };
  event: () => unknown;
  answer?: unknown;
  after: { preferred: string | null; active: string | null };
  to: string[];
}

const transitions: Transition[] = [
  {
    name: 'program start with no preferred view stays on the classic page',
    before: { preferred: null, active: null },
    event: redirectToPreferredView,
    answer: false,
    after: { preferred: null, active: null },
    to: [],
  },
  {
    name: 'program start with an unreadable preferred view stays on the classic page',
    before: { preferred: '{"view":', active: null },
    event: redirectToPreferredView,
    answer: false,
    after: { preferred: '{"view":', active: null },
    to: [],
  },
  {
    name: 'program start with a preferred view replaces the page with the console',
    before: { preferred: stored, active: null },
    event: redirectToPreferredView,
    answer: true,
    after: { preferred: stored, active: account },
    to: ['replace /console.html'],
  },
  {
    name: 'the console switch stores both keys and opens the console',
    before: { preferred: null, active: null },
    event: () => switchToConsole(account),
    after: { preferred: stored, active: account },
    to: ['push /console.html'],
  },
  {
    name: 'switching back to classic with resume keeps the active account',
    before: { preferred: stored, active: account },
    event: () => switchToClassic({ resume: true }),
    after: { preferred: null, active: account },
    to: ['push /index.html'],
  },
  {
    name: 'log out removes both keys',
    before: { preferred: stored, active: account },
    event: () => switchToClassic({ resume: false }),
    after: { preferred: null, active: null },
    to: ['push /index.html'],
  },
];

describe('interface switch transitions', () => {
  it.each(transitions)('$name', ({ before, event, answer, after, to }) => {
    if (before.preferred !== null) localStorage.setItem(PREFERRED_VIEW_KEY, before.preferred);
    if (before.active !== null) sessionStorage.setItem(ACTIVE_ACCOUNT_KEY, before.active);
    const result = event();
    if (answer !== undefined) expect(result).toBe(answer);
    expect(storage()).toEqual(after);
    expect(navigations).toEqual(to);
  });
});

describe('takeActiveAccount', () => {
  it('removes the key at its first call and answers the same value for the rest of the page', async () => {
    vi.resetModules();
    const page = await import('./interfaceSwitch');
    sessionStorage.setItem(ACTIVE_ACCOUNT_KEY, account);
    expect(page.activeAccountId()).toBe(account);
    expect(page.takeActiveAccount()).toBe(account);
    expect(sessionStorage.getItem(ACTIVE_ACCOUNT_KEY)).toBeNull();
    sessionStorage.setItem(ACTIVE_ACCOUNT_KEY, 'another');
    expect(page.takeActiveAccount()).toBe(account);
    expect(sessionStorage.getItem(ACTIVE_ACCOUNT_KEY)).toBe('another');
  });

  it('answers none for the whole page when nothing was handed over', async () => {
    vi.resetModules();
    const page = await import('./interfaceSwitch');
    expect(page.takeActiveAccount()).toBeUndefined();
    sessionStorage.setItem(ACTIVE_ACCOUNT_KEY, account);
    expect(page.takeActiveAccount()).toBeUndefined();
  });
});
