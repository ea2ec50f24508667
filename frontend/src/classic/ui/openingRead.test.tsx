// Opening the handed-over account: its cached runs are read as soon as the
// page knows the account, the model list is drawn from that one read, and the
// panes beside it are drawn after it.
import { cleanup, render, screen, waitFor } from '@testing-library/react';
import { afterAll, afterEach, beforeAll, beforeEach, expect, it, vi } from 'vitest';
import { openDatabase } from '../../core/accountDb';
import { CredentialSet } from '../../core/credentials';
import { CredentialStore } from '../../core/credentialStore';
import { desktopAdapter } from '../../core/desktopAdapter';
import { ACTIVE_ACCOUNT_KEY } from '../../core/interfaceSwitch';
import {
  classicShell,
  LocalDisk,
  startClassicService,
  stillClock,
  type ClassicService,
} from '../../../tests/support/classicSession';
import { layOutLists } from '../../../tests/support/listLayout';
import { Session } from '../model/session';
import { countRunsReads } from '../../../tests/support/runsReads';

let service: ClassicService;
let restoreLayout = () => {};

beforeAll(async () => {
  service = await startClassicService({ clock: stillClock() });
});
afterAll(() => service.close());

beforeEach(() => {
  vi.resetModules();
  restoreLayout = layOutLists(770, 105);
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  cleanup();
  restoreLayout();
  vi.restoreAllMocks();
  localStorage.clear();
  sessionStorage.clear();
});

// The service's runs cached by an earlier opening of the account, which is
// handed to the page; the shell takes the sign-in only when `handOver` is
// called.
async function cachedAccountHandedOver() {
  const user = service.state.users[0];
  const credential = {
    type: 'vaskor',
    account_id: service.state.org.account_id,
    token: service.issueToken(user),
  };
  const set = new CredentialSet(credential);
  const apiBase = `${service.origin}/v5`;
  const db = await openDatabase(set.dbKey);
  const earlier = new Session(db, set, new CredentialStore(), { apiBase, host: desktopAdapter });
  await earlier.mList.syncDbRemote();
  const models = new Set(service.state.runs.map((run) => run.chid)).size;
  earlier.close();
  service.requests.length = 0;

  localStorage.setItem('VaskorCredentials', JSON.stringify({ [set.id]: credential }));
  sessionStorage.setItem(ACTIVE_ACCOUNT_KEY, set.id);
  const shell = classicShell(new LocalDisk()).on('plugin:updater|check', () => null);
  const taken = { handOver: () => {} };
  shell.on('set_vk_creds', () => new Promise<null>((done) => (taken.handOver = () => done(null))));
  const reads = countRunsReads();
  (await import('../../core/shell')).setShellBridge(shell);
  const { ClassicApp } = await import('./ClassicApp');
  return { apiBase, models, shell, taken, reads, ClassicApp };
}

const besideTheList = ['info-pane', 'transaction-list-pane', 'rep-selection-pane'];
const panesDrawn = () => besideTheList.map((id) => document.getElementById(id) !== null);

it('reads the cached runs before the sign-in reaches the shell, draws the list from that read and the other panes after it', async () => {
  const { apiBase, models, shell, taken, reads, ClassicApp } = await cachedAccountHandedOver();
  render(<ClassicApp sessionOptions={{ apiBase, host: desktopAdapter }} panesHeldMs={600_000} />);

  // the shell has not taken the sign-in, and the service was not asked
  await waitFor(() => expect(reads.count).toBe(1));
  expect(shell.commandCalls('set_vk_creds')).toHaveLength(1);
  expect(service.requests.some((r) => r.path.endsWith('/me'))).toBe(false);
  expect(panesDrawn()).toEqual([false, false, false]);

  taken.handOver();
  await waitFor(() =>
    expect(document.getElementById('stat')?.textContent).toMatch(new RegExp(`/${models}$`)),
  );
  expect(document.querySelectorAll('#model-list li').length).toBeGreaterThan(0);
  expect(reads.count).toBe(1);
  await waitFor(() => expect(panesDrawn()).toEqual([true, true, true]));
  // the first sync ends with the core usage counted
  await waitFor(() =>
    expect(document.getElementById('currentCoresSpan')?.textContent).not.toBe('-'),
  );
});

it('draws the other panes after the time they are held when the list is not drawn by then', async () => {
  const { apiBase, shell, ClassicApp } = await cachedAccountHandedOver();
  render(<ClassicApp sessionOptions={{ apiBase, host: desktopAdapter }} panesHeldMs={300} />);
  // the shell never takes the sign-in: no session, no list; the way to the
  // chooser is there all the same
  await waitFor(() => expect(panesDrawn()).toEqual([true, true, true]));
  expect(document.querySelectorAll('#model-list li')).toHaveLength(0);
  expect(shell.commandCalls('set_vk_creds')).toHaveLength(1);
  expect(screen.getByRole('button', { name: 'Switch User' })).toBeTruthy();
});
