// The console around a view that reads local models: an account, the real
// desktop adapter over a stand-in shell, and the account's cache.
import { unwrap } from 'idb';
import { afterEach, beforeEach } from 'vitest';
import { cleanup } from '@testing-library/react';
import type { ReactNode } from 'react';
import { desktopAdapter } from '../../core/desktopAdapter';
import type { ApiClient } from '../../core/apiClient';
import { AuthContext, type AuthContextValue } from '../data/AuthProvider';
import { openCache } from '../data/cache';
import { DesktopAdapterContext } from '../kit/desktopAdapterContext';
import { dismissDownload, listDownloads } from '../../core/downloadManager';
import { setShellBridge } from '../../core/shell';
import { FakeShell } from '../../../tests/support/fakeShell';

let accounts = 0;

// A fresh stand-in shell for each test of the file, and no finished
// downloads left for the next test; answers the current shell.
export function installShellStandIn(): () => FakeShell {
  let shell = shellWithFiles();
  beforeEach(() => {
    shell = shellWithFiles();
    setShellBridge(shell);
  });
  afterEach(() => {
    cleanup();
    for (const entry of listDownloads()) dismissDownload(entry.chid);
    setShellBridge(undefined);
  });
  return () => shell;
}

export function shellWithFiles(): FakeShell {
  const shell = new FakeShell();
  shell
    .on('plugin:fs|read_text_file', () => {
      throw 'not found';
    })
    .on('plugin:fs|write_text_file', () => null)
    .on('plugin:notification|is_permission_granted', () => false)
    .on('plugin:notification|request_permission', () => 'denied')
    .on('get_local_progress', () => null);
  return shell;
}

export function testAccount() {
  const accountId = `acct-${++accounts}`;
  const api = { accountId: async () => accountId } as unknown as ApiClient;
  const auth: AuthContextValue = {
    user: null,
    setAuth: () => {},
    api,
    logout: async () => {},
  };
  return {
    accountId,
    db: async () => unwrap(await openCache(accountId)),
    wrap: (children: ReactNode, desktop = true) => (
      <AuthContext.Provider value={auth}>
        <DesktopAdapterContext.Provider value={desktop ? desktopAdapter : null}>
          {children}
        </DesktopAdapterContext.Provider>
      </AuthContext.Provider>
    ),
  };
}

// A command answer the test gives later.
export function deferred<T = unknown>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

export function transactionOf(shell: FakeShell): string {
  const call = shell.commandCalls('download').at(-1);
  if (call === undefined) throw new Error('no download was asked for');
  return call.args.transactionId as string;
}
