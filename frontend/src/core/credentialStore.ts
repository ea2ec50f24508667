// Every saved sign-in, persisted in local storage under VaskorCredentials.
import { decodeJwt } from 'jose';
import { CredentialSet, type PasswordCredential } from './credentials';
import {
  hasLegacyMicrosoftAccounts,
  readLegacyMicrosoftAccounts,
  writeLegacyMicrosoftAccounts,
} from './legacyMicrosoftAccounts';
import { UserOrgInfoCache, userOrgInfoKey } from './userOrgInfoCache';

// Microsoft credentials of earlier versions are dropped; a record of each is
// kept so that its local models can be carried over later.
export function dropLegacyMicrosoftCredential(stored: unknown): boolean {
  if (typeof stored !== 'object' || stored === null) return false;
  const credential = stored as {
    type?: unknown;
    account_id?: string;
    tokens?: { id_token?: unknown };
  };
  if (credential.type !== 'microsoft') return false;
  const idToken = credential.tokens?.id_token;
  if (idToken === undefined) return true;
  try {
    const claims = decodeJwt(idToken as string);
    const dbKey = `microsoft.${claims.iss}.${claims.sub}`;
    const emailClaim = claims.email ?? claims.preferred_username;
    const email = typeof emailClaim === 'string' ? emailClaim : undefined;
    const accounts = readLegacyMicrosoftAccounts();
    if (!accounts.some((entry) => entry.dbKey === dbKey)) {
      const record: { dbKey: string; email?: string; accountId?: string } = { dbKey };
      if (email !== undefined) record.email = email;
      if (credential.account_id !== undefined) record.accountId = credential.account_id;
      accounts.push(record);
      writeLegacyMicrosoftAccounts(accounts);
    }
  } catch (error) {
    console.warn('could not read a legacy microsoft credential', error);
  }
  return true;
}

export class CredentialStore {
  credlist: Record<string, CredentialSet> = {};
  readonly storageKey = 'VaskorCredentials';

  static load(): CredentialStore {
    const store = new CredentialStore();
    store.retrieve();
    return store;
  }

  // The saved sign-ins are the one truth: the map becomes exactly what is
  // saved now, so that a change made meanwhile through another copy (the
  // other page, or another part of this one) is neither lost nor undone.
  retrieve(): Record<string, CredentialSet> {
    const stored = JSON.parse(localStorage.getItem(this.storageKey) ?? '{}') as Record<
      string,
      unknown
    >;
    let changed = false;
    const credlist: Record<string, CredentialSet> = {};
    for (const [key, credential] of Object.entries(stored)) {
      try {
        if (dropLegacyMicrosoftCredential(credential)) {
          changed = true;
          continue;
        }
        const set = new CredentialSet(credential);
        const id = set.id;
        if (key !== id) {
          changed = true;
          const info = localStorage.getItem(userOrgInfoKey(key));
          if (info !== null) {
            localStorage.setItem(userOrgInfoKey(id), info);
            localStorage.removeItem(userOrgInfoKey(key));
          }
        }
        const cached = new UserOrgInfoCache(set).cachedUserOrgInfo;
        if (cached !== undefined) set.setUserOrgInfo(cached);
        if (!(id in credlist)) credlist[id] = set;
      } catch (error) {
        console.warn(error);
      }
    }
    this.credlist = credlist;
    if (changed) this.store();
    return this.credlist;
  }

  store(): void {
    const stored: Record<string, unknown> = {};
    for (const set of Object.values(this.credlist)) {
      const id = set.id;
      if (id !== '') stored[id] = set.credentials;
    }
    localStorage.setItem(this.storageKey, JSON.stringify(stored));
  }

  addAccount(set: CredentialSet): void {
    this.retrieve();
    this.credlist[set.id] = set;
    this.store();
  }

  addPasswordAccount(accountId: string, username: string, password: string): PasswordCredential {
    this.retrieve();
    const credential: PasswordCredential = {
      type: 'password',
      account_id: accountId,
      username,
      password,
    };
    const set = new CredentialSet(credential);
    this.credlist[set.id] = set;
    this.store();
    return credential;
  }

  // Forgets the entry in this copy, read afresh; `store` saves it.
  remove(id: string): void {
    this.retrieve();
    delete this.credlist[id];
  }

  replace(oldId: string, set: CredentialSet): void {
    this.remove(oldId);
    this.store();
    this.addAccount(set);
  }
}

// Whether sign-ins of an earlier version are left that this one no longer
// takes: Microsoft sign-ins (dropped when read, a record of each kept for
// its local models) or saved password and key sign-ins. This version saves
// the service's tokens only.
export function hasEarlierSignIns(store: CredentialStore): boolean {
  return (
    hasLegacyMicrosoftAccounts() ||
    Object.values(store.credlist).some((set) => set.type !== 'vaskor')
  );
}
