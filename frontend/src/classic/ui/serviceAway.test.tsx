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

it('lists the cached models and says that the service cannot be reached, then syncs by itself once it answers', async () => {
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
  const models = new Set(service.state.runs.map((run) => run.chid)).size;
  localStorage.setItem('VaskorCredentials', JSON.stringify({ [set.id]: credential }));
  sessionStorage.setItem(ACTIVE_ACCOUNT_KEY, set.id);
  classicShell(new LocalDisk()).on('plugin:updater|check', () => null);

  // A run opened just before the page started: the page fetches it once the
  // service answers again.
  const opened = await fetch(`${service.origin}/testing/runs/lifecycle`, {
    method: 'POST',
    body: JSON.stringify({}),
  });
  const openedId = ((await opened.json()) as { run_id: string }).run_id;
  await service.outage.goAway();
  render(<ClassicApp sessionOptions={{ apiBase, host: desktopAdapter }} />);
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
