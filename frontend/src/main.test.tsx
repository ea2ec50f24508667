import { screen, waitFor } from '@testing-library/react';
import { expect, it, vi } from 'vitest';
import { setShellBridge } from './core/shell';
import { FakeShell } from '../tests/support/fakeShell';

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
