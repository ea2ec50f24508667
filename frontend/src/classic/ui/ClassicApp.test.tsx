import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { CredentialSet } from '../../core/credentials';
import { ACTIVE_ACCOUNT_KEY } from '../../core/interfaceSwitch';
import { setShellBridge } from '../../core/shell';
import { FakeShell, unsignedJwt } from '../../../tests/support/fakeShell';
import { unsupportedSignInNotice } from './startSession';

let shell: FakeShell;

// The first load of the page's modules is slow on a busy machine; the tests
// load them again afresh, from the transformed code.
beforeAll(async () => {
  await import('./ClassicApp');
}, 60_000);

beforeEach(() => {
  vi.resetModules();
  shell = new FakeShell().on('plugin:app|version', () => '0.14.1');
  setShellBridge(shell);
  vi.stubGlobal(
    'fetch',
    vi.fn(async () => new Response('down', { status: 503 })),
  );
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  cleanup();
  setShellBridge(undefined);
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  localStorage.clear();
  sessionStorage.clear();
});

function save(...credentials: object[]) {
  const stored: Record<string, unknown> = {};
  for (const c of credentials) stored[new CredentialSet(c).id] = c;
  localStorage.setItem('VaskorCredentials', JSON.stringify(stored));
}

// The page takes the handed-over account once per page load, so each test
// loads the frame afresh.
async function startPage() {
  (await import('../../core/shell')).setShellBridge(shell);
  const { ClassicApp } = await import('./ClassicApp');
  render(<ClassicApp />);
}

describe('ClassicApp tooltips', () => {
  it("takes a pressed element's tooltip away until the pointer leaves it, while the page is up", async () => {
    await startPage();
    const tipped = document.createElement('button');
    tipped.title = 'Switch to the Vaskor console interface';
    document.body.append(tipped);
    try {
      fireEvent.pointerDown(tipped);
      expect(tipped.hasAttribute('title')).toBe(false);
      fireEvent.pointerLeave(tipped);
      expect(tipped.title).toBe('Switch to the Vaskor console interface');
      cleanup();
      fireEvent.pointerDown(tipped);
      expect(tipped.title).toBe('Switch to the Vaskor console interface');
    } finally {
      tipped.remove();
    }
  });
});

describe('ClassicApp start', () => {
  it('sets the window title from the program version', async () => {
    shell.on('plugin:window|set_title', () => null);
    await startPage();
    await waitFor(() =>
      expect(shell.commandCalls('plugin:window|set_title')[0]?.args).toEqual({
        value: 'Vaskor Client v0.14.1',
      }),
    );
  });

  it('shows the chooser when the handed-over account is not saved', async () => {
    save({ type: 'vaskor', account_id: '1', token: unsignedJwt({ sub: 'alice' }) });
    sessionStorage.setItem(ACTIVE_ACCOUNT_KEY, 'vaskor.2.bob');
    await startPage();
    expect(screen.getByRole('heading', { name: 'Select an account:' })).toBeTruthy();
    expect(screen.queryByRole('heading', { name: 'Add another account' })).toBeNull();
    expect(shell.commandCalls('set_vk_creds')).toHaveLength(0);
  });

  it('opens the chooser and the add dialog at once when nothing is saved', async () => {
    await startPage();
    // the add dialog lies over the chooser, which is hidden from the screen reader meanwhile
    expect(screen.getByRole('heading', { name: 'Select an account:', hidden: true })).toBeTruthy();
    expect(screen.getByRole('heading', { name: 'Add another account' })).toBeTruthy();
  });

  it('asks to sign in again when the handed-over sign-in cannot go to the shell', async () => {
    const credential = { type: 'password', account_id: '1', username: 'u', password: 'p' };
    save(credential);
    sessionStorage.setItem(ACTIVE_ACCOUNT_KEY, new CredentialSet(credential).id);
    await startPage();
    await screen.findByRole('heading', { name: 'Please sign in again' });
    expect(screen.getByText(unsupportedSignInNotice)).toBeTruthy();
    expect(shell.commandCalls('set_vk_creds')).toHaveLength(0);
    // no account is open: the pane offers only the way back to the chooser
    expect(document.getElementById('currentCoresBox')).toBeNull();
    expect(screen.getByRole('button', { name: 'Switch User', hidden: true })).toBeTruthy();
  });
});

describe('a page without an open account', () => {
  const closeBy: [string, () => void][] = [
    ['Close', () => fireEvent.click(screen.getByRole('button', { name: 'Close' }))],
    ['Escape', () => fireEvent.keyDown(screen.getByRole('dialog'), { key: 'Escape' })],
    [
      'a click beside it',
      () => {
        const beside = document.querySelector('.MuiDialog-container')!;
        fireEvent.mouseDown(beside);
        fireEvent.click(beside);
      },
    ],
  ];

  it.each(closeBy)('opens the chooser again after it was closed with %s', async (_, close) => {
    save({ type: 'vaskor', account_id: '1', token: unsignedJwt({ sub: 'alice' }) });
    await startPage();
    screen.getByRole('heading', { name: 'Select an account:' });
    close();
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    fireEvent.click(screen.getByRole('button', { name: 'Switch User' }));
    expect(await screen.findByRole('heading', { name: 'Select an account:' })).toBeTruthy();
  });

  it('opens the chooser again after the notice of an unsupported sign-in', async () => {
    const credential = { type: 'password', account_id: '1', username: 'u', password: 'p' };
    save(credential);
    sessionStorage.setItem(ACTIVE_ACCOUNT_KEY, new CredentialSet(credential).id);
    await startPage();
    await screen.findByRole('heading', { name: 'Please sign in again' });
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    fireEvent.click(screen.getByRole('button', { name: 'Switch User' }));
    expect(await screen.findByRole('heading', { name: 'Select an account:' })).toBeTruthy();
  });
});

describe('signing in again after the sign-in expired', () => {
  const alice = (label: string) => unsignedJwt({ sub: 'alice', account_id: '1', label });
  const expired = alice('expired');

  // The service refuses the expired token; with any other it is down.
  beforeEach(() => {
    vi.stubGlobal(
      'fetch',
      vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
        const auth = new Headers(init?.headers).get('Authorization');
        if (auth === `Bearer ${expired}` && String(input).endsWith('/me')) {
          return Response.json({ code: 'TokenExpired', title: 'Expired' }, { status: 401 });
        }
        return new Response('down', { status: 503 });
      }),
    );
    shell.on('set_vk_creds', () => null).on('plugin:updater|check', () => null);
  });

  async function addThroughChooser(account: string, user: string) {
    shell.on('vk_password_login', () => ({
      success: true,
      data: { token: unsignedJwt({ sub: user }), account_id: account },
    }));
    const rows = document.querySelectorAll('.cred-selection-button').length;
    fireEvent.click(screen.getByRole('button', { name: 'Add another Account' }));
    fireEvent.click(
      await screen.findByRole('button', { name: 'Sign in with username and password' }),
    );
    await waitFor(() =>
      expect(document.querySelectorAll('.cred-selection-button')).toHaveLength(rows + 1),
    );
    await waitFor(() =>
      expect(screen.queryByRole('heading', { name: 'Add another account' })).toBeNull(),
    );
  }

  const savedTokens = () =>
    Object.fromEntries(
      Object.entries(
        JSON.parse(localStorage.getItem('VaskorCredentials')!) as Record<string, { token: string }>,
      ).map(([id, c]) => [id, c.token === expired ? 'expired' : 'new']),
    );

  it.each([
    [
      'the same account',
      '1',
      'alice',
      undefined,
      { 'vaskor.1.alice': 'new', 'vaskor.2.bob': 'new' },
    ],
    ['another, replacing', '4', 'dan', 'Replace', { 'vaskor.2.bob': 'new', 'vaskor.4.dan': 'new' }],
    [
      'another, keeping both',
      '4',
      'dan',
      'Keep both',
      { 'vaskor.1.alice': 'expired', 'vaskor.2.bob': 'new', 'vaskor.4.dan': 'new' },
    ],
  ])(
    'with %s keeps the accounts the chooser added meanwhile, and not the one it removed',
    async (_, account, user, answer, saved) => {
      save({ type: 'vaskor', account_id: '1', token: expired });
      sessionStorage.setItem(ACTIVE_ACCOUNT_KEY, 'vaskor.1.alice');
      await startPage();
      await screen.findByText(/Your login is no longer valid/);
      fireEvent.click(screen.getByRole('button', { name: 'Switch User' }));
      await screen.findByRole('heading', { name: 'Select an account:' });
      await addThroughChooser('2', 'bob');
      await addThroughChooser('3', 'chen');
      fireEvent.click(screen.getAllByRole('button', { name: 'Remove account' })[2]);
      await waitFor(() =>
        expect(document.querySelectorAll('.cred-selection-button')).toHaveLength(2),
      );
      fireEvent.click(screen.getByRole('button', { name: 'Close' }));
      await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
      shell.on('vk_login', () => ({
        success: true,
        data: { token: unsignedJwt({ sub: user, account_id: account }), account_id: account },
      }));
      shell.on('plugin:dialog|message', () => answer);
      fireEvent.click(screen.getByRole('button', { name: 'Sign in with Microsoft' }));
      await waitFor(() => expect(shell.commandCalls('set_vk_creds')).toHaveLength(2));
      expect(savedTokens()).toEqual(saved);
    },
    // several dialogs and sign-ins in turn
    30_000,
  );

  it('signs an account that signed in with its password in again that way', async () => {
    save({ type: 'vaskor', account_id: '1', token: expired, signIn: 'password' });
    sessionStorage.setItem(ACTIVE_ACCOUNT_KEY, 'vaskor.1.alice');
    await startPage();
    await screen.findByText(/Your login is no longer valid/);
    expect(screen.queryByRole('button', { name: 'Sign in with Microsoft' })).toBeNull();
    const fresh = alice('fresh');
    shell.on('vk_password_login', () => ({
      success: true,
      data: { token: fresh, account_id: '1' },
    }));
    fireEvent.click(screen.getByRole('button', { name: 'Sign in with username and password' }));
    await waitFor(() => expect(shell.commandCalls('set_vk_creds')).toHaveLength(2));
    expect(shell.commandCalls('vk_login')).toHaveLength(0);
    // the new sign-in takes the expired one's place, and says how it was got
    expect(JSON.parse(localStorage.getItem('VaskorCredentials')!)).toEqual({
      'vaskor.1.alice': { type: 'vaskor', account_id: '1', token: fresh, signIn: 'password' },
    });
  });
});
