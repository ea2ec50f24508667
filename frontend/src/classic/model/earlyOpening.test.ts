// The opening of the handed-over account, begun before the page draws: which
// account it reads, and when it reads none.
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { openDatabase } from '../../core/accountDb';
import { CredentialSet } from '../../core/credentials';
import { ACTIVE_ACCOUNT_KEY, PREFERRED_VIEW_KEY } from '../../core/interfaceSwitch';
import { countRunsReads } from '../../../tests/support/runsReads';
import { beginHandedOverOpening, takeOpening } from './earlyOpening';

const credential = { type: 'password', account_id: 'acct-7', username: 'alice', password: 'pw' };
const set = new CredentialSet(credential);
const other = new CredentialSet({ ...credential, username: 'bob' });
const cachedRun = { run_id: 'vkr-1', sim_id: { chid: 'room_fire' } };

beforeEach(async () => {
  const db = await openDatabase(set.dbKey);
  await new Promise((done) => {
    const write = db.transaction('runs', 'readwrite');
    write.objectStore('runs').put(cachedRun);
    write.oncomplete = done;
  });
  db.close();
  localStorage.setItem('VaskorCredentials', JSON.stringify({ [set.id]: credential }));
  sessionStorage.setItem(ACTIVE_ACCOUNT_KEY, set.id);
});

afterEach(async () => {
  for (const dbKey of [set.dbKey, other.dbKey]) {
    const opening = takeOpening(dbKey);
    if (opening) (await opening.db).close();
  }
  vi.restoreAllMocks();
  localStorage.clear();
  sessionStorage.clear();
});

it("reads the handed-over account's cached runs and leaves the account for the page to take", async () => {
  const reads = countRunsReads();
  beginHandedOverOpening();
  expect(sessionStorage.getItem(ACTIVE_ACCOUNT_KEY)).toBe(set.id);
  const opening = takeOpening(set.dbKey);
  expect(await opening?.runs).toEqual([cachedRun]);
  expect(reads.count).toBe(1);
  // the page's own start asks for the same account: the read is not made again
  beginHandedOverOpening();
  expect(reads.count).toBe(1);
});

it.each([
  [
    'the page goes on to the console',
    () => {
      localStorage.setItem(
        PREFERRED_VIEW_KEY,
        JSON.stringify({ view: 'console', accountId: set.id }),
      );
    },
  ],
  ['no account was handed over', () => sessionStorage.removeItem(ACTIVE_ACCOUNT_KEY)],
  [
    'the handed-over account has no saved sign-in',
    () => {
      sessionStorage.setItem(ACTIVE_ACCOUNT_KEY, other.id);
    },
  ],
  [
    'the saved sign-ins cannot be read',
    () => localStorage.setItem('VaskorCredentials', '{not json'),
  ],
])('opens nothing when %s', async (_, arrange) => {
  arrange();
  const reads = countRunsReads();
  expect(() => beginHandedOverOpening()).not.toThrow();
  expect(takeOpening(set.dbKey)).toBeUndefined();
  expect(takeOpening(other.dbKey)).toBeUndefined();
  expect(reads.count).toBe(0);
});
