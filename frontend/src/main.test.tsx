import { screen, waitFor } from '@testing-library/react';
import { beforeAll, expect, it, vi } from 'vitest';
import { CredentialSet } from './core/credentials';
import { ACTIVE_ACCOUNT_KEY, PREFERRED_VIEW_KEY } from './core/interfaceSwitch';
import { setShellBridge } from './core/shell';
import { countRunsReads } from '../tests/support/runsReads';
import { FakeShell } from '../tests/support/fakeShell';

// The entry loads the page's interface on its own; the first load of those
// modules is slow on a busy machine, so they are loaded once beforehand.
beforeAll(async () => {
  await import('./classic/startClassic');
}, 60_000);

it('offers an update when the classic page starts, without an account id', async () => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'log').mockImplementation(() => {});
  const shell = new FakeShell()
    .on('plugin:app|version', () => '0.14.1')
    .on('plugin:updater|check', () => null);
  setShellBridge(shell);
  document.body.innerHTML = '<div id="root"></div>';
  await import('./main');
  await waitFor(() =>
    expect(shell.commandCalls('plugin:updater|check')[0]?.args).toEqual({ headers: {} }),
  );
  // nothing is saved: the page stays at the account chooser (drawn in slices,
  // it may be drawn after the check has answered)
  expect(await screen.findByRole('heading', { name: 'Add another account' })).toBeTruthy();
  // The page stays mounted (the entry keeps no handle to take it down): let
  // the dialog's opening transition end, so that its timer does not fire
  // after the test page is gone (it was set earlier and runs for less).
  await new Promise((resolve) => setTimeout(resolve, 1000));
});

it("reads the handed-over account's cached runs without waiting for the interface to load", async () => {
  vi.resetModules();
  const credential = { type: 'password', account_id: 'acct-7', username: 'alice', password: 'pw' };
  const set = new CredentialSet(credential);
  localStorage.setItem('VaskorCredentials', JSON.stringify({ [set.id]: credential }));
  sessionStorage.setItem(ACTIVE_ACCOUNT_KEY, set.id);
  // the interface's modules never finish loading
  vi.doMock('./classic/startClassic', () => new Promise(() => {}));
  const reads = countRunsReads();
  try {
    await import('./main');
    await waitFor(() => expect(reads.count).toBe(1));
    // the page is left to take the account once its interface has loaded
    expect(sessionStorage.getItem(ACTIVE_ACCOUNT_KEY)).toBe(set.id);
  } finally {
    vi.doUnmock('./classic/startClassic');
    vi.restoreAllMocks();
    localStorage.clear();
    sessionStorage.clear();
  }
});

it('loads nothing of the classic page when the console is preferred, nor goes on a second time', async () => {
  vi.resetModules();
  localStorage.setItem(PREFERRED_VIEW_KEY, JSON.stringify({ view: 'console', accountId: 'c-1' }));
  // the page's first script has handed the account over and gone on to the
  // console: the entry must leave that navigation alone
  sessionStorage.setItem(ACTIVE_ACCOUNT_KEY, 'c-1');
  const { pageNavigation } = await import('./core/interfaceSwitch');
  const replace = vi.spyOn(pageNavigation, 'replace').mockImplementation(() => {});
  const assign = vi.spyOn(pageNavigation, 'assign').mockImplementation(() => {});
  const loaded = vi.fn();
  vi.doMock('./classic/startClassic', () => {
    loaded();
    return new Promise(() => {});
  });
  const reads = countRunsReads();
  try {
    await import('./main');
    // nothing of the classic page is loaded or read
    await new Promise((resolve) => setTimeout(resolve, 100));
    expect(loaded).not.toHaveBeenCalled();
    expect(reads.count).toBe(0);
    expect(replace).not.toHaveBeenCalled();
    expect(assign).not.toHaveBeenCalled();
    expect(sessionStorage.getItem(ACTIVE_ACCOUNT_KEY)).toBe('c-1');
  } finally {
    vi.doUnmock('./classic/startClassic');
    vi.restoreAllMocks();
    localStorage.clear();
    sessionStorage.clear();
  }
});
