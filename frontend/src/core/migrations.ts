// Local-model rows carried over from databases of earlier versions and from
// dropped legacy Microsoft accounts. Copies never overwrite a row the target
// has.
import { openAccountDatabase } from './accountDb';
import { requestResult, transactionDone } from './idbPromises';
import {
  readLegacyMicrosoftAccounts,
  writeLegacyMicrosoftAccounts,
  type LegacyMicrosoftAccount,
} from './legacyMicrosoftAccounts';

export const migratedDatabasesKey = 'VaskorMigratedDatabases';

async function databaseNames(): Promise<string[] | undefined> {
  if (typeof indexedDB.databases !== 'function') return undefined;
  const list = await indexedDB.databases();
  return list.map((info) => info.name).filter((name): name is string => name !== undefined);
}

function readMigrated(): string[] {
  try {
    const value: unknown = JSON.parse(localStorage.getItem(migratedDatabasesKey) ?? '[]');
    return Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string') : [];
  } catch {
    return [];
  }
}

export async function copyLocalModels(source: string, target: IDBDatabase): Promise<number> {
  const names = await databaseNames();
  if (names !== undefined && !names.includes(source)) return 0;
  const sourceDb = await openAccountDatabase(source);
  try {
    const rows = (await sourceDb.getAll('local')) as { chid: string }[];
    const transaction = target.transaction('local', 'readwrite');
    const done = transactionDone(transaction);
    const store = transaction.objectStore('local');
    let copied = 0;
    for (const row of rows) {
      const existing = await requestResult(store.getKey(row.chid));
      if (existing === undefined) {
        store.put(row);
        copied += 1;
      }
    }
    await done;
    return copied;
  } finally {
    sourceDb.close();
  }
}

export async function migrateAccountDatabases(
  targetName: string,
  target: IDBDatabase,
): Promise<number> {
  const names = await databaseNames();
  if (names === undefined) return 0;
  const migrated = readMigrated();
  let total = 0;
  for (const source of names.filter((name) => name.startsWith(`${targetName}.`))) {
    const record = `${source} -> ${targetName}`;
    if (migrated.includes(record)) continue;
    total += await copyLocalModels(source, target);
    migrated.push(record);
  }
  localStorage.setItem(migratedDatabasesKey, JSON.stringify(migrated));
  return total;
}

interface MeAnswer {
  email?: string;
  org?: { account_id?: string };
}

function matches(entry: LegacyMicrosoftAccount, me: MeAnswer): boolean {
  if (typeof entry.email === 'string') {
    return typeof me.email === 'string' && entry.email.toLowerCase() === me.email.toLowerCase();
  }
  return entry.accountId !== undefined && entry.accountId === me.org?.account_id;
}

export async function migrateLegacyMicrosoftModels(
  me: MeAnswer,
  target: IDBDatabase,
): Promise<number> {
  const accounts = readLegacyMicrosoftAccounts();
  const matched = accounts.filter((entry) => matches(entry, me));
  if (matched.length === 0) return 0;
  let total = 0;
  for (const entry of matched) total += await copyLocalModels(entry.dbKey, target);
  writeLegacyMicrosoftAccounts(accounts.filter((entry) => !matched.includes(entry)));
  return total;
}
