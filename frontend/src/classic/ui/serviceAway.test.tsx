// The classic page started while the service cannot be reached: it lists the
// models of the runs it cached, says that the service cannot be reached, and
// once the service answers again it syncs by itself and says so no more.
import { cleanup, render, waitFor } from '@testing-library/react';
import { afterAll, afterEach, beforeAll, beforeEach, expect, it, vi } from 'vitest';
import { openDatabase } from '../../core/accountDb';
import { CredentialSet } from '../../core/credentials';
import { CredentialStore } from '../../core/credentialStore';
import { desktopAdapter } from '../../core/desktopAdapter';
import { ACTIVE_ACCOUNT_KEY } from '../../core/interfaceSwitch';
import { unreachableNotice } from '../../core/serviceReach';
import {
  classicShell,
  LocalDisk,
  startClassicService,
  type ClassicService,
} from '../../../tests/support/classicSession';
import { layOutLists } from '../../../tests/support/listLayout';
import { readCachedRuns } from '../model/cachedRuns';
import { Session } from '../model/session';
import { ClassicApp } from './ClassicApp';

let service: ClassicService;
let restoreLayout = () => {};

beforeAll(async () => {
  service = await startClassicService();
});
afterAll(() => service.close());

beforeEach(() => {
  restoreLayout = layOutLists(770, 105);
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(async () => {
  cleanup();
  restoreLayout();
  vi.restoreAllMocks();
  localStorage.clear();
  sessionStorage.clear();
  await service.outage.comeBack();
});

const stat = () => document.getElementById('stat')?.textContent;
const notice = () => document.getElementById('service-unreachable')?.textContent ?? null;

// Caches the runs of the fake service's first user, signs the page in with
// a credential saved without the account's description, and starts the page
// while the service is away. `beforeAway` runs while the service still answers.
async function startAway(beforeAway: () => Promise<void> = async () => {}) {
  const user = service.state.users[0];
  const credential = {
    type: 'vaskor',
    account_id: service.state.org.account_id,
    token: service.issueToken(user),
  };
  const set = new CredentialSet(credential);
  const apiBase = `${service.origin}/v5`;
  const earlier = new Session(await openDatabase(set.dbKey), set, new CredentialStore(), {
    apiBase,
    host: desktopAdapter,
  });
  await earlier.mList.syncDbRemote();
  earlier.close();
  localStorage.setItem('VaskorCredentials', JSON.stringify({ [set.id]: credential }));
  sessionStorage.setItem(ACTIVE_ACCOUNT_KEY, set.id);
  classicShell(new LocalDisk()).on('plugin:updater|check', () => null);
  await beforeAway();
  await service.outage.goAway();
  render(<ClassicApp sessionOptions={{ apiBase, host: desktopAdapter }} />);
  return { user, set };
}

it('lists the cached models and says that the service cannot be reached, then syncs by itself once it answers', async () => {
  const models = new Set(service.state.runs.map((run) => run.chid)).size;
  // A run opened just before the page started: the page fetches it once the
  // service answers again.
  let openedId = '';
  const { set } = await startAway(async () => {
    const opened = await fetch(`${service.origin}/testing/runs/lifecycle`, {
      method: 'POST',
      body: JSON.stringify({}),
    });
    openedId = ((await opened.json()) as { run_id: string }).run_id;
  });
  await waitFor(() => expect(stat()).toMatch(new RegExp(`/${models}$`)), { timeout: 15_000 });
  await waitFor(() => expect(notice()).toContain(unreachableNotice));
  expect(document.body.textContent).not.toContain('Your login is no longer valid');

  await service.outage.comeBack();
  await waitFor(() => expect(notice()).toBe(null), { timeout: 15_000 });
  const db = await openDatabase(set.dbKey);
  await waitFor(
    async () => expect((await readCachedRuns(db)).map((r) => r.run_id)).toContain(openedId),
    {
      timeout: 15_000,
    },
  );
  db.close();
}, 40_000);

const balance = () => document.getElementById('oustandingSpan')?.textContent;
const accountLine = () => document.querySelector('.account-names')?.textContent;

it('reads the balance and the account of the information pane again once the service answers', async () => {
  const { user } = await startAway();
  await waitFor(() => expect(notice()).toContain(unreachableNotice), { timeout: 15_000 });
  expect([balance(), accountLine()]).toEqual(['', '']);

  await service.outage.comeBack();
  await waitFor(() => expect(notice()).toBe(null), { timeout: 15_000 });
  const unpaid = service.state.invoices
    .filter((invoice) => !invoice.paid)
    .reduce((sum, invoice) => sum + invoice.total[1], 0);
  const [currency, coupons] = service.state.coupons;
  const expected = `${currency.toUpperCase()} ${((unpaid - coupons) / 100).toFixed(2)}`;
  await waitFor(() => expect(balance()).toBe(expected), { timeout: 15_000 });
  await waitFor(() =>
    expect(accountLine()).toBe(`${user.name} <${user.email}>${service.state.org.name}`),
  );
}, 40_000);
