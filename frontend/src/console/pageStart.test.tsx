import { act, fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeShell } from '../../tests/support/fakeShell';
import { ACTIVE_ACCOUNT_KEY, PREFERRED_VIEW_KEY, pageNavigation } from '../core/interfaceSwitch';
import { downloadEnded, downloadStarted } from '../core/runningDownloads';
import { setShellBridge } from '../core/shell';
import { confirmSwitchToClassic, downloadRunningQuestion } from './confirmSwitchToClassic';
import { followSystemTheme } from './followSystemTheme';
import { mountConsole } from './mountConsole';
import { startConsole } from './startConsole';

// A token whose subject is "u1" (the signature is never checked here).
const token = `${btoa('{"alg":"none"}')}.${btoa('{"sub":"u1"}')}.x`;
const vaskorId = 'vaskor.40718825.u1';
const preferred = JSON.stringify({ view: 'console', accountId: vaskorId });

let navigations: string[];
let shell: FakeShell;
// A console that a test started stays mounted until the test ends: its
// timers must not fire once the page is gone.
let stopConsole: (() => void) | undefined;

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
  document.documentElement.removeAttribute('data-theme');
  document.body.innerHTML = '<div id="root"></div>';
  navigations = [];
  vi.spyOn(pageNavigation, 'assign').mockImplementation((url) => navigations.push(url));
  shell = new FakeShell().on('set_vk_creds', () => null);
  setShellBridge(shell);
  // Nothing of the service answers in these tests.
  vi.stubGlobal('fetch', () => new Promise(() => {}));
});

afterEach(() => {
  act(() => stopConsole?.());
  stopConsole = undefined;
  setShellBridge(undefined);
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

function fakeMedia(dark: boolean) {
  const listeners = new Set<() => void>();
  const query = {
    matches: dark,
    addEventListener: (_: string, listener: () => void) => listeners.add(listener),
    removeEventListener: (_: string, listener: () => void) => listeners.delete(listener),
  };
  vi.stubGlobal('matchMedia', (text: string) => {
    expect(text).toBe('(prefers-color-scheme: dark)');
    return query;
  });
  return {
    listeners,
    set(next: boolean) {
      query.matches = next;
      for (const listener of [...listeners]) listener();
    },
  };
}

describe('followSystemTheme', () => {
  it('follows the scheme until stopped, then removes the attribute', () => {
    const media = fakeMedia(true);
    const element = document.createElement('div');
    const stop = followSystemTheme(element);
    expect(element.getAttribute('data-theme')).toBe('dark');
    media.set(false);
    expect(element.getAttribute('data-theme')).toBe('light');
    stop();
    expect(element.hasAttribute('data-theme')).toBe(false);
    expect(media.listeners.size).toBe(0);
  });

  it('is light without media queries', () => {
    vi.stubGlobal('matchMedia', undefined);
    followSystemTheme();
    expect(document.documentElement.getAttribute('data-theme')).toBe('light');
  });
});

describe('confirmSwitchToClassic', () => {
  it.each([
    ['no download running: switches without asking', false, true, [], ['/index.html']],
    ['a download running, cancelled: stays', true, false, [downloadRunningQuestion], []],
    [
      'a download running, confirmed: switches',
      true,
      true,
      [downloadRunningQuestion],
      ['/index.html'],
    ],
  ])('%s', (_, running, answer, asked, to) => {
    localStorage.setItem(PREFERRED_VIEW_KEY, preferred);
    sessionStorage.setItem(ACTIVE_ACCOUNT_KEY, vaskorId);
    const questions: string[] = [];
    vi.stubGlobal('confirm', (text: string) => {
      questions.push(text);
      return answer;
    });
    if (running) downloadStarted();
    try {
      confirmSwitchToClassic();
    } finally {
      if (running) downloadEnded();
    }
    expect(questions).toEqual(asked);
    expect(navigations).toEqual(to);
    // switching resumes: the classic page opens the same account
    expect(sessionStorage.getItem(ACTIVE_ACCOUNT_KEY)).toBe(vaskorId);
    expect(localStorage.getItem(PREFERRED_VIEW_KEY)).toBe(to.length > 0 ? null : preferred);
  });

  it('asks with the exact question', () => {
    expect(downloadRunningQuestion).toBe(
      "A download is still running. If you switch now, its files still arrive, but its progress isn't shown and its directory isn't recorded as the model's local copy. Switch anyway?",
    );
  });
});

describe('startConsole', () => {
  const stored = (credentials: Record<string, unknown>) =>
    localStorage.setItem('VaskorCredentials', JSON.stringify(credentials));

  it.each([
    ['no active account', undefined, {}],
    ['no stored credential under the id', vaskorId, {}],
    [
      'a credential that is not of type vaskor',
      'password.40718825.alice',
      {
        'password.40718825.alice': {
          type: 'password',
          account_id: '40718825',
          username: 'alice',
          password: 'x',
        },
      },
    ],
    ['an unreadable credential store', vaskorId, undefined],
  ])('goes back to the classic page with both keys removed: %s', (_, active, credentials) => {
    localStorage.setItem(PREFERRED_VIEW_KEY, preferred);
    if (active !== undefined) sessionStorage.setItem(ACTIVE_ACCOUNT_KEY, active);
    if (credentials === undefined) localStorage.setItem('VaskorCredentials', '{not json');
    else stored(credentials);
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(startConsole()).toBeUndefined();
    expect(navigations).toEqual(['/index.html']);
    expect(localStorage.getItem(PREFERRED_VIEW_KEY)).toBeNull();
    expect(sessionStorage.getItem(ACTIVE_ACCOUNT_KEY)).toBeNull();
    expect(shell.calls.map((c) => c.command)).not.toContain('set_vk_creds');
    expect(document.getElementById('root')!.childElementCount).toBe(0);
  });

  it('hands the token to the shell and mounts the console for a stored vaskor credential', async () => {
    fakeMedia(false);
    stored({ [vaskorId]: { type: 'vaskor', account_id: '40718825', token } });
    sessionStorage.setItem(ACTIVE_ACCOUNT_KEY, vaskorId);
    vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.spyOn(console, 'log').mockImplementation(() => {});
    await act(async () => {
      stopConsole = startConsole();
    });
    expect(shell.calls).toContainEqual({ command: 'set_vk_creds', args: { token } });
    expect(navigations).toEqual([]);
    expect(document.getElementById('root')!.textContent).toContain('Loading...');
    // the active account stays, so that a reload opens the same account
    expect(sessionStorage.getItem(ACTIVE_ACCOUNT_KEY)).toBe(vaskorId);
  });

  it.each([
    ['refuses the token', () => setShellBridge(new FakeShell())],
    ['is not there at all', () => setShellBridge(undefined)],
  ])('keeps mounting when the shell %s', async (_, shell) => {
    fakeMedia(false);
    stored({ [vaskorId]: { type: 'vaskor', account_id: '40718825', token } });
    sessionStorage.setItem(ACTIVE_ACCOUNT_KEY, vaskorId);
    shell();
    const errors: unknown[][] = [];
    vi.spyOn(console, 'error').mockImplementation((...args) => errors.push(args));
    vi.spyOn(console, 'log').mockImplementation(() => {});
    await act(async () => {
      stopConsole = startConsole();
    });
    expect(document.getElementById('root')!.textContent).toContain('Loading...');
    expect(errors.map((e) => e[0])).toContain("could not set the backend's sign-in");
  });
});

describe('mountConsole', () => {
  const options = {
    token,
    apiEndpoint: 'https://api.example/v5',
    onExit: () => {},
  };

  it('follows the system scheme when the page has no theme, and undoes everything on unmount', async () => {
    fakeMedia(true);
    const root = document.getElementById('root')!;
    const sheets = () => document.head.querySelectorAll('style[data-console-stylesheet]').length;
    const before = sheets();
    let unmount = () => {};
    await act(async () => {
      unmount = mountConsole(root, options);
    });
    expect(document.documentElement.getAttribute('data-theme')).toBe('dark');
    expect(sheets()).toBe(before + 1);
    act(() => unmount());
    expect(document.documentElement.hasAttribute('data-theme')).toBe(false);
    expect(sheets()).toBe(before);
    expect(root.childElementCount).toBe(0);
  });

  it('leaves a theme the page already has alone', async () => {
    const media = fakeMedia(true);
    document.documentElement.setAttribute('data-theme', 'light');
    let unmount = () => {};
    await act(async () => {
      unmount = mountConsole(document.getElementById('root')!, options);
    });
    media.set(true);
    expect(document.documentElement.getAttribute('data-theme')).toBe('light');
    expect(media.listeners.size).toBe(0);
    act(() => unmount());
    expect(document.documentElement.getAttribute('data-theme')).toBe('light');
  });

  it('in the program, a password sign-in over a token the service no longer takes is the one the console and the shell use from then on', async () => {
    // a wide light window
    vi.stubGlobal('matchMedia', () => ({
      matches: false,
      addEventListener: () => {},
      removeEventListener: () => {},
    }));
    vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.spyOn(console, 'log').mockImplementation(() => {});
    const fresh = `${btoa('{"alg":"none"}')}.${btoa('{"sub":"u1"}')}.y`;
    // The service takes only the token of the new sign-in.
    const sent: (string | null)[] = [];
    const paths: string[] = [];
    vi.stubGlobal('fetch', (url: URL | string, init: RequestInit = {}) => {
      const path = new URL(String(url)).pathname;
      paths.push(path);
      if (path === '/v3/login3') return Promise.resolve(Response.json({ jwt: fresh }));
      const authorization = new Headers(init.headers).get('Authorization');
      sent.push(authorization);
      if (authorization !== `Bearer pwd:${fresh}`)
        return Promise.resolve(
          Response.json({ errors: [{ code: 'TokenExpired' }] }, { status: 401 }),
        );
      if (path !== '/v5/me') return Promise.resolve(Response.json({ errors: [] }, { status: 404 }));
      return Promise.resolve(
        Response.json({ data: { id: 'u1', org: { account_id: '40718825' } } }),
      );
    });
    localStorage.setItem(
      'VaskorCredentials',
      JSON.stringify({ [vaskorId]: { type: 'vaskor', account_id: '40718825', token } }),
    );
    sessionStorage.setItem(ACTIVE_ACCOUNT_KEY, vaskorId);
    const root = document.getElementById('root')!;
    window.location.hash = '#/workspace';
    await act(async () => {
      stopConsole = startConsole();
    });
    await screen.findByRole('heading', { name: 'Sign in' });
    for (const [label, value] of [
      ['Account ID', '40718825'],
      ['Username', 'alice'],
      ['Password', 'secret'],
    ]) {
      fireEvent.change(screen.getByLabelText(label!), { target: { value } });
    }
    fireEvent.click(screen.getByRole('button', { name: 'Sign in' }));
    await waitFor(() => expect(navigations).toEqual(['/console.html']));

    // The console page that the window loads next.
    act(() => stopConsole?.());
    sent.length = 0;
    window.location.hash = '';
    await act(async () => {
      stopConsole = startConsole();
    });
    expect(shell.commandCalls('set_vk_creds').map((call) => call.args)).toEqual([
      { token },
      { token: `pwd:${fresh}` },
    ]);
    await waitFor(() => expect(root.textContent).not.toContain('Loading...'));
    expect(sent.length).toBeGreaterThan(0);
    expect(sent.filter((header) => header !== `Bearer pwd:${fresh}`)).toEqual([]);
    expect(root.querySelector('h1, h2')?.textContent).not.toBe('Sign in');
    // the background syncs of the signed-in console have asked before it goes
    await waitFor(() =>
      expect(paths).toEqual(
        expect.arrayContaining(['/v5/orgs/40718825/runs', '/v5/orgs/40718825/project_details']),
      ),
    );
    act(() => stopConsole?.());
    stopConsole = undefined;
    window.location.hash = '';
  });
});
