import { cleanup, render, screen, waitFor } from '@testing-library/react';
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
    expect(document.getElementById('info-pane')).toBeNull();
  });
});
