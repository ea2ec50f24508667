import { afterEach, describe, expect, it } from 'vitest';
import { openDatabase } from '../../src/core/accountDb';
import { requestResult, transactionDone } from '../../src/core/idbPromises';
import {
  hasLegacyMicrosoftAccounts,
  legacyMicrosoftAccountsKey,
} from '../../src/core/legacyMicrosoftAccounts';
import {
  copyLocalModels,
  migrateAccountDatabases,
  migrateLegacyMicrosoftModels,
  migratedDatabasesKey,
} from '../../src/core/migrations';

const opened: IDBDatabase[] = [];
let counter = 0;

async function database(name: string, rows: object[] = []) {
  const db = await openDatabase(name);
  const tx = db.transaction('local', 'readwrite');
  for (const row of rows) tx.objectStore('local').put(row);
  await transactionDone(tx);
  return db;
}

async function target(rows: object[] = []) {
  const db = await database(`vaskor.${++counter}0000000`, rows);
  opened.push(db);
  return db;
}

async function localRows(db: IDBDatabase) {
  return requestResult(db.transaction('local').objectStore('local').getAll());
}

async function names() {
  return (await indexedDB.databases()).map((d) => d.name);
}

afterEach(() => {
  for (const db of opened.splice(0)) db.close();
  localStorage.clear();
});

describe('copyLocalModels', () => {
  it('copies only the CHIDs the target does not have', async () => {
    (
      await database('src.a', [
        { chid: 'room', dir: '/old' },
        { chid: 'hall', path: '/h' },
      ])
    ).close();
    const db = await target([{ chid: 'room', dir: '/kept' }]);
    expect(await copyLocalModels('src.a', db)).toBe(1);
    expect(await localRows(db)).toEqual([
      { chid: 'hall', path: '/h' },
      { chid: 'room', dir: '/kept' },
    ]);
  });

  it('answers 0 for a database that does not exist, without creating it', async () => {
    const db = await target();
    expect(await copyLocalModels('never.there', db)).toBe(0);
    expect(await names()).not.toContain('never.there');
  });
});

describe('a browser that cannot list its databases', () => {
  it('copies from a named database but migrates no earlier ones', async () => {
    const db = await target();
    (await database('src.b', [{ chid: 'room', dir: '/r' }])).close();
    (await database(`${db.name}.old`, [{ chid: 'hall', dir: '/h' }])).close();
    Object.defineProperty(indexedDB, 'databases', { value: undefined, configurable: true });
    try {
      expect(await migrateAccountDatabases(db.name, db)).toBe(0);
      expect(await copyLocalModels('src.b', db)).toBe(1);
    } finally {
      delete (indexedDB as { databases?: unknown }).databases;
    }
    expect((await localRows(db)).map((r: { chid: string }) => r.chid)).toEqual(['room']);
  });
});

describe('migrateAccountDatabases', () => {
  it('copies each earlier database of the account once, also an empty one', async () => {
    const db = await target();
    const name = db.name;
    (await database(`${name}.sub1`, [{ chid: 'a', dir: '/a' }])).close();
    (await database(`${name}.sub2`)).close();
    (await database(`${name}x.other`, [{ chid: 'x', dir: '/x' }])).close();
    expect(await migrateAccountDatabases(name, db)).toBe(1);
    expect(JSON.parse(localStorage.getItem(migratedDatabasesKey)!).sort()).toEqual([
      `${name}.sub1 -> ${name}`,
      `${name}.sub2 -> ${name}`,
    ]);
    // a row added to an earlier database later is not copied again
    const sub1 = await openDatabase(`${name}.sub1`);
    const tx = sub1.transaction('local', 'readwrite');
    tx.objectStore('local').put({ chid: 'b', dir: '/b' });
    await transactionDone(tx);
    sub1.close();
    expect(await migrateAccountDatabases(name, db)).toBe(0);
    expect((await localRows(db)).map((r: { chid: string }) => r.chid)).toEqual(['a']);
  });

  it('reads an unreadable record of migrations as none', async () => {
    const db = await target();
    (await database(`${db.name}.old`, [{ chid: 'a', dir: '/a' }])).close();
    localStorage.setItem(migratedDatabasesKey, 'not json');
    expect(await migrateAccountDatabases(db.name, db)).toBe(1);
  });
});

describe('migrateLegacyMicrosoftModels', () => {
  it('copies the models of matching legacy accounts and keeps the others on the list', async () => {
    (await database('microsoft.iss.s1', [{ chid: 'one', dir: '/1' }])).close();
    (await database('microsoft.iss.s2', [{ chid: 'two', dir: '/2' }])).close();
    (await database('microsoft.iss.s3', [{ chid: 'three', dir: '/3' }])).close();
    localStorage.setItem(
      legacyMicrosoftAccountsKey,
      JSON.stringify([
        { dbKey: 'microsoft.iss.s1', email: 'Alice@Example.com' },
        { dbKey: 'microsoft.iss.s2', accountId: '12345678' },
        { dbKey: 'microsoft.iss.s3', email: 'bob@example.com', accountId: '12345678' },
      ]),
    );
    const db = await target();
    const me = { email: 'alice@example.COM', org: { account_id: '12345678' } };
    expect(await migrateLegacyMicrosoftModels(me, db)).toBe(2);
    expect((await localRows(db)).map((r: { chid: string }) => r.chid).sort()).toEqual([
      'one',
      'two',
    ]);
    expect(JSON.parse(localStorage.getItem(legacyMicrosoftAccountsKey)!)).toEqual([
      { dbKey: 'microsoft.iss.s3', email: 'bob@example.com', accountId: '12345678' },
    ]);
  });

  it('removes the list when its last entry is migrated, and answers 0 without a match', async () => {
    localStorage.setItem(
      legacyMicrosoftAccountsKey,
      JSON.stringify([{ dbKey: 'microsoft.x.y', accountId: '1' }]),
    );
    const db = await target();
    expect(await migrateLegacyMicrosoftModels({ org: { account_id: '2' } }, db)).toBe(0);
    expect(hasLegacyMicrosoftAccounts()).toBe(true);
    expect(await migrateLegacyMicrosoftModels({ org: { account_id: '1' } }, db)).toBe(0);
    expect(localStorage.getItem(legacyMicrosoftAccountsKey)).toBeNull();
    expect(hasLegacyMicrosoftAccounts()).toBe(false);
  });
});
