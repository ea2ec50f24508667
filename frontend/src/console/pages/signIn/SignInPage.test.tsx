import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeShell, unsignedJwt } from '../../../../tests/support/fakeShell';
import { ApiClient } from '../../../core/apiClient';
import { apiOrigin } from '../../../core/apiBase';
import { desktopAdapter } from '../../../core/desktopAdapter';
import {
  ACTIVE_ACCOUNT_KEY,
  PREFERRED_VIEW_KEY,
  pageNavigation,
} from '../../../core/interfaceSwitch';
import { setShellBridge } from '../../../core/shell';
import { BearerTokenProvider } from '../../../core/tokenProviders';
import { AuthProvider } from '../../data/AuthProvider';
import {
  apiBase,
  consoleSignUpPageUrl,
  loginUrl,
  microsoftLoginUrl,
} from '../../data/serviceAddresses';
import { DesktopAdapterContext } from '../../kit/desktopAdapterContext';
import { SignInPage } from './SignInPage';

function Where() {
  const { pathname, search, hash } = useLocation();
  return <output data-testid="where">{`${pathname}${search}${hash}`}</output>;
}

// The program's console starts with the stored sign-in's token; `inProgram`
// gives it the desktop adapter as the program's console has it.
function show(
  search = '',
  api = new ApiClient(new BearerTokenProvider('stored')),
  inProgram = false,
) {
  render(
    <DesktopAdapterContext.Provider value={inProgram ? desktopAdapter : null}>
      <AuthProvider api={api}>
        <MemoryRouter initialEntries={[`/login${search}`]}>
          <Routes>
            <Route path="/login" element={<SignInPage />} />
            <Route path="*" element={<p>elsewhere</p>} />
          </Routes>
          <Where />
        </MemoryRouter>
      </AuthProvider>
    </DesktopAdapterContext.Provider>,
  );
}

const where = () => screen.getByTestId('where').textContent;
const wrongCredentials = 'Account ID, username or password is incorrect.';

function fill(accountId: string, username: string, password: string) {
  fireEvent.change(screen.getByLabelText('Account ID'), { target: { value: accountId } });
  fireEvent.change(screen.getByLabelText('Username'), { target: { value: username } });
  fireEvent.change(screen.getByLabelText('Password'), { target: { value: password } });
}

function answer(result: Response | Error) {
  const fetchMock = vi.fn((..._args: unknown[]) =>
    result instanceof Error ? Promise.reject(result) : Promise.resolve(result),
  );
  vi.stubGlobal('fetch', fetchMock);
  return fetchMock;
}

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe('SignInPage', () => {
  it('posts the trimmed ids and the password as typed, with cookies, and goes to the target', async () => {
    const fetchMock = answer(new Response('', { status: 200 }));
    const target = `${window.location.origin}/billing?tab=invoices#latest`;
    show(`?redirect_to=${encodeURIComponent(target)}`);
    fill('  acct-9 ', ' alice\t', ' pa ss ');
    fireEvent.click(screen.getByRole('button', { name: 'Sign in' }));
    await waitFor(() => expect(where()).toBe('/billing?tab=invoices#latest'));
    expect(fetchMock).toHaveBeenCalledTimes(1);
    const [url, init] = fetchMock.mock.calls[0] as [string, RequestInit];
    expect(url).toBe(loginUrl());
    expect(init.method).toBe('POST');
    expect(init.credentials).toBe('include');
    expect(init.headers).toEqual({ 'Content-Type': 'application/x-www-form-urlencoded' });
    expect(init.body).toBe('account_id=acct-9&username=alice&password=+pa+ss+');
  });

  it('leaves the stale token behind: the console asks with the new session cookie only', async () => {
    const fetchMock = answer(new Response('', { status: 200 }));
    const api = new ApiClient(new BearerTokenProvider('stale-token'), { api_endpoint: apiBase() });
    show('', api);
    fill('a', 'b', 'c');
    fireEvent.click(screen.getByRole('button', { name: 'Sign in' }));
    await waitFor(() => expect(where()).toBe('/workspace'));
    fetchMock.mockImplementation(() =>
      Promise.resolve(Response.json({ data: { id: 'u1', org: { account_id: '01234567' } } })),
    );
    expect(await api.accountId()).toBe('01234567');
    const [url, init] = fetchMock.mock.calls.at(-1) as [URL, RequestInit];
    expect(String(url)).toBe(`${apiBase().replace(/\/$/, '')}/me`);
    expect(new Headers(init.headers).has('Authorization')).toBe(false);
    expect(init.credentials).toBe('include');
  });

  it.each([
    ['another origin', 'https://console.vaskor.online/dashboard'],
    ['no target', undefined],
  ])('goes to /workspace with %s', async (_case, target) => {
    answer(new Response(null, { status: 204 }));
    show(target === undefined ? '' : `?redirect_to=${encodeURIComponent(target)}`);
    fill('a', 'b', 'c');
    fireEvent.click(screen.getByRole('button', { name: 'Sign in' }));
    await waitFor(() => expect(where()).toBe('/workspace'));
  });

  it.each([
    [
      'a 401',
      new Response('no', { status: 401 }),
      'Account ID, username or password is incorrect.',
    ],
    ['a 400', new Response('', { status: 400 }), 'Account ID, username or password is incorrect.'],
    ['a 500', new Response('', { status: 500 }), 'Sign in failed (500). Please try again.'],
    ['a 403', new Response('', { status: 403 }), 'Sign in failed (403). Please try again.'],
    [
      'no answer',
      new TypeError('Failed to fetch'),
      'Could not reach Vaskor. Check your connection.',
    ],
  ])('shows %s in the alert line and keeps the form', async (_case, result, text) => {
    answer(result);
    show();
    fill('acct-9', 'alice', 'secret');
    fireEvent.click(screen.getByRole('button', { name: 'Sign in' }));
    expect(await screen.findByRole('alert')).toHaveProperty('textContent', text);
    expect(where()).toBe('/login');
    expect(screen.getByLabelText<HTMLInputElement>('Account ID').value).toBe('acct-9');
    expect(screen.getByLabelText<HTMLInputElement>('Username').value).toBe('alice');
    expect(screen.getByLabelText<HTMLInputElement>('Password').value).toBe('secret');
    // busy ends
    expect(screen.getByRole('button', { name: 'Sign in' })).toHaveProperty('disabled', false);
  });

  it('clears the error and shows the busy label while a new try is on its way', async () => {
    answer(new Response('', { status: 401 }));
    show();
    fill('a', 'b', 'c');
    fireEvent.click(screen.getByRole('button', { name: 'Sign in' }));
    await screen.findByRole('alert');
    let finish: (response: Response) => void = () => {};
    vi.stubGlobal(
      'fetch',
      vi.fn(() => new Promise<Response>((resolve) => (finish = resolve))),
    );
    fireEvent.click(screen.getByRole('button', { name: 'Sign in' }));
    const busy = await screen.findByRole('button', { name: 'Signing in…' });
    expect(busy).toHaveProperty('disabled', true);
    expect(screen.queryByRole('alert')).toBeNull();
    finish(new Response('', { status: 502 }));
    expect(await screen.findByRole('alert')).toHaveProperty(
      'textContent',
      'Sign in failed (502). Please try again.',
    );
  });

  it.each([
    [
      'a readable target',
      'https://console.vaskor.online/x',
      microsoftLoginUrl('https://console.vaskor.online/x'),
    ],
    ['no target', undefined, microsoftLoginUrl()],
    ['an unreadable target', 'http://[::1', microsoftLoginUrl()],
  ])('points the Microsoft sign-in at the service with %s', (_case, target, href) => {
    show(target === undefined ? '' : `?redirect_to=${encodeURIComponent(target)}`);
    const link = screen.getByRole('link', { name: 'Sign in with Microsoft' });
    expect(link.getAttribute('href')).toBe(href);
  });

  it('leads to the sign-up page', () => {
    show();
    fireEvent.click(screen.getByRole('link', { name: 'Create an account' }));
    expect(where()).toBe('/signup');
  });
});

describe('SignInPage in the program', () => {
  let shell: FakeShell;
  beforeEach(() => {
    shell = new FakeShell();
    setShellBridge(shell);
    localStorage.clear();
    sessionStorage.clear();
  });
  afterEach(() => {
    setShellBridge(undefined);
    vi.restoreAllMocks();
  });
  const showInProgram = () =>
    show('', new ApiClient(new BearerTokenProvider('stale'), { api_endpoint: apiBase() }), true);

  it('signs in with Microsoft through the program and opens the console with the new sign-in', async () => {
    const token = unsignedJwt({ sub: 'u-7', account_id: '01234567' });
    shell.on('vk_login', () => ({ success: true, data: { token, account_id: '01234567' } }));
    const assign = vi.spyOn(pageNavigation, 'assign').mockImplementation(() => {});
    showInProgram();
    expect(screen.queryByRole('link', { name: 'Sign in with Microsoft' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Sign in with Microsoft' }));
    await waitFor(() => expect(assign).toHaveBeenCalledWith('/console.html'));
    expect(shell.commandCalls('vk_login')).toHaveLength(1);
    const saved = JSON.parse(localStorage.getItem('VaskorCredentials') ?? '{}') as Record<
      string,
      { token: string }
    >;
    const id = sessionStorage.getItem('VaskorActiveAccount') ?? '';
    expect(saved[id]?.token).toBe(token);
    expect(where()).toBe('/login');
  });

  it('shows why the program’s Microsoft sign-in failed and stays on the page', async () => {
    shell.on('vk_login', () => ({ success: false, error: { detail: 'The browser was closed.' } }));
    const assign = vi.spyOn(pageNavigation, 'assign').mockImplementation(() => {});
    showInProgram();
    fireEvent.click(screen.getByRole('button', { name: 'Sign in with Microsoft' }));
    expect((await screen.findByRole('alert')).textContent).toBe('The browser was closed.');
    expect(assign).not.toHaveBeenCalled();
    expect(localStorage.getItem('VaskorCredentials')).toBeNull();
  });

  it.each([
    ['Cancel', () => fireEvent.click(screen.getByRole('button', { name: 'Cancel' }))],
    ['Escape', () => fireEvent.keyDown(document.body, { key: 'Escape' })],
  ])(
    '%s abandons a Microsoft sign-in still in the browser at once; its late answer is dropped and a new one signs in',
    async (_key, press) => {
      const answers: ((value: unknown) => void)[] = [];
      shell.on('vk_login', () => new Promise((resolve) => answers.push(resolve)));
      shell.on('cancel_sign_in', () => null);
      const assign = vi.spyOn(pageNavigation, 'assign').mockImplementation(() => {});
      showInProgram();
      fireEvent.click(screen.getByRole('button', { name: 'Sign in with Microsoft' }));
      await screen.findByRole('button', { name: 'Signing in with Microsoft…' });
      expect(screen.getByText('Continue signing in in your browser…')).toBeTruthy();
      expect(shell.commandCalls('cancel_sign_in')).toEqual([]);

      press();
      // The shell stops waiting for the browser at once.
      expect(shell.commandCalls('cancel_sign_in')).toHaveLength(1);
      const again = await screen.findByRole('button', { name: 'Sign in with Microsoft' });
      expect((again as HTMLButtonElement).disabled).toBe(false);
      expect(screen.queryByText('Continue signing in in your browser…')).toBeNull();
      expect(screen.queryByRole('button', { name: 'Cancel' })).toBeNull();

      fireEvent.click(again);
      await waitFor(() => expect(answers).toHaveLength(2));
      const late = unsignedJwt({ sub: 'u-1', account_id: '01234567' });
      await act(async () => answers[0]({ success: true, data: { token: late } }));
      expect(assign).not.toHaveBeenCalled();
      expect(localStorage.getItem('VaskorCredentials')).toBeNull();
      expect(screen.getByRole('button', { name: 'Signing in with Microsoft…' })).toBeTruthy();

      const token = unsignedJwt({ sub: 'u-7', account_id: '01234567' });
      await act(async () => answers[1]({ success: true, data: { token, account_id: '01234567' } }));
      await waitFor(() => expect(assign).toHaveBeenCalledWith('/console.html'));
      expect(Object.values(saved()).map((set) => set.token)).toEqual([token]);
      expect(shell.commandCalls('cancel_sign_in')).toHaveLength(1);
    },
  );

  it('drops the late failure of an abandoned Microsoft sign-in', async () => {
    let answer: (value: unknown) => void = () => {};
    shell.on('vk_login', () => new Promise((resolve) => (answer = resolve)));
    showInProgram();
    fireEvent.click(screen.getByRole('button', { name: 'Sign in with Microsoft' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Cancel' }));
    await screen.findByRole('button', { name: 'Sign in with Microsoft' });
    await act(async () =>
      answer({ success: false, error: { detail: 'timed out waiting for the browser sign-in' } }),
    );
    expect(screen.queryByRole('alert')).toBeNull();
  });

  const passwordExchange = `${apiOrigin}/v3/login3`;
  const saved = () =>
    JSON.parse(localStorage.getItem('VaskorCredentials') ?? '{}') as Record<
      string,
      { token: string; account_id?: string }
    >;

  // The service: the password exchange answers `exchange`, /me the user of
  // account 01234567; every request is noted.
  function service(exchange: () => Response | Promise<Response>) {
    const requests: { url: string; init: RequestInit }[] = [];
    vi.stubGlobal(
      'fetch',
      vi.fn((url: string | URL, init: RequestInit = {}) => {
        requests.push({ url: String(url), init });
        if (String(url) === passwordExchange) return Promise.resolve(exchange());
        if (String(url).endsWith('/me'))
          return Promise.resolve(
            Response.json({
              data: { id: 'u-7', name: 'Alice', org: { account_id: '01234567', name: 'Org' } },
            }),
          );
        return new Promise<Response>(() => {});
      }),
    );
    return requests;
  }

  it('exchanges the password for a token, saves it and opens the console with it', async () => {
    const jwt = unsignedJwt({ sub: 'u-7', account_id: '01234567' });
    const requests = service(() => Response.json({ jwt }));
    const navigations: string[] = [];
    vi.spyOn(pageNavigation, 'assign').mockImplementation((url) => navigations.push(url));
    showInProgram();
    fill(' 01234567 ', 'alice ', ' secret ');
    fireEvent.click(screen.getByRole('button', { name: 'Sign in' }));
    await waitFor(() => expect(navigations).toEqual(['/console.html']));
    const exchange = requests.find((r) => r.url === passwordExchange);
    expect(String(exchange?.init.body)).toBe('accountid=01234567&username=alice&password=+secret+');
    // No cookie sign-in: its session is the web view's alone, out of the shell's reach.
    expect(requests.map((r) => r.url)).not.toContain(loginUrl());
    const id = sessionStorage.getItem(ACTIVE_ACCOUNT_KEY) ?? '';
    expect(id).toBe('vaskor.01234567.u-7');
    expect(saved()[id]).toMatchObject({ token: `pwd:${jwt}`, account_id: '01234567' });
    expect(JSON.parse(localStorage.getItem(PREFERRED_VIEW_KEY) ?? '')).toEqual({
      view: 'console',
      accountId: id,
    });
  });

  it.each([
    ['a 401', () => new Response('no', { status: 401 }), wrongCredentials],
    ['a 400', () => new Response('', { status: 400 }), wrongCredentials],
    ['a 500', () => new Response('', { status: 500 }), 'Sign in failed (500). Please try again.'],
    ['a 200 without a token', () => Response.json({}), 'Sign in failed (200). Please try again.'],
    [
      'no answer',
      () => Promise.reject(new TypeError('Failed to fetch')),
      'Could not reach Vaskor. Check your connection.',
    ],
  ])(
    'shows %s of the password exchange and keeps the sign-ins as they were',
    async (_c, exchange, text) => {
      service(exchange);
      vi.spyOn(console, 'error').mockImplementation(() => {});
      const assign = vi.spyOn(pageNavigation, 'assign').mockImplementation(() => {});
      showInProgram();
      fill('01234567', 'alice', 'secret');
      fireEvent.click(screen.getByRole('button', { name: 'Sign in' }));
      expect((await screen.findByRole('alert')).textContent).toBe(text);
      expect(screen.getByRole('button', { name: 'Sign in' })).toHaveProperty('disabled', false);
      expect(assign).not.toHaveBeenCalled();
      expect(localStorage.getItem('VaskorCredentials')).toBeNull();
      expect(shell.calls).toEqual([]);
    },
  );

  it.each([
    [
      'Microsoft',
      () => fireEvent.click(screen.getByRole('button', { name: 'Sign in with Microsoft' })),
    ],
    [
      'the password',
      () => {
        fill('01234567', 'alice', 'secret');
        fireEvent.click(screen.getByRole('button', { name: 'Sign in' }));
      },
    ],
  ])(
    'a sign-in with %s whose user cannot be read fails and leaves the saved sign-ins as they were',
    async (_c, signIn) => {
      const before = JSON.stringify({
        'vaskor.99999999': { type: 'vaskor', account_id: '99999999', token: 'other' },
      });
      localStorage.setItem('VaskorCredentials', before);
      const jwt = unsignedJwt({ sub: 'u-7' });
      shell.on('vk_login', () => ({ success: true, data: { token: jwt } }));
      vi.stubGlobal(
        'fetch',
        vi.fn((url: string | URL) =>
          String(url) === passwordExchange
            ? Promise.resolve(Response.json({ jwt }))
            : Promise.reject(new TypeError('Failed to fetch')),
        ),
      );
      vi.spyOn(console, 'error').mockImplementation(() => {});
      vi.spyOn(console, 'warn').mockImplementation(() => {});
      const assign = vi.spyOn(pageNavigation, 'assign').mockImplementation(() => {});
      showInProgram();
      signIn();
      expect((await screen.findByRole('alert')).textContent).toBe(
        'Cannot reach Vaskor to finish signing in (Failed to fetch). No account was added.',
      );
      expect(assign).not.toHaveBeenCalled();
      expect(localStorage.getItem('VaskorCredentials')).toBe(before);
    },
  );

  it.each([
    ['the same user: it replaces the expired sign-in', 'vaskor.01234567', ['vaskor.01234567.u-7']],
    [
      'another account: both are kept',
      'vaskor.99999999',
      ['vaskor.99999999', 'vaskor.01234567.u-7'],
    ],
  ])('a sign-in over the console’s account of %s', async (_c, activeId, ids) => {
    const expired = { type: 'vaskor', account_id: activeId.slice(7), token: 'expired' };
    localStorage.setItem('VaskorCredentials', JSON.stringify({ [activeId]: expired }));
    sessionStorage.setItem(ACTIVE_ACCOUNT_KEY, activeId);
    service(() => Response.json({ jwt: unsignedJwt({ sub: 'u-7' }) }));
    const assign = vi.spyOn(pageNavigation, 'assign').mockImplementation(() => {});
    showInProgram();
    fill('01234567', 'alice', 'secret');
    fireEvent.click(screen.getByRole('button', { name: 'Sign in' }));
    await waitFor(() => expect(assign).toHaveBeenCalledWith('/console.html'));
    expect(Object.keys(saved())).toEqual(ids);
    expect(sessionStorage.getItem(ACTIVE_ACCOUNT_KEY)).toBe('vaskor.01234567.u-7');
  });

  it('opens the sign-up outside the program', () => {
    showInProgram();
    const link = screen.getByRole('link', { name: 'Create an account' });
    expect(link.getAttribute('href')).toBe(consoleSignUpPageUrl());
    expect(link.getAttribute('target')).toBe('_blank');
    expect(link.getAttribute('rel')).toBe('noopener noreferrer');
  });
});
