// Opening a session for a saved sign-in: the credential handed to the shell,
// the account database, the update offer, the migrations and the first sync.
import { openDatabase } from '../../core/accountDb';
import { UnrecognisedCredentialsError, type CredentialSet } from '../../core/credentials';
import type { CredentialStore } from '../../core/credentialStore';
import { hasLegacyMicrosoftAccounts } from '../../core/legacyMicrosoftAccounts';
import { migrateAccountDatabases, migrateLegacyMicrosoftModels } from '../../core/migrations';
import { invoke } from '../../core/shell';
import { offerUpdate } from '../../core/updates';
import { takeOpening } from '../model/earlyOpening';
import { Session, type SessionOptions } from '../model/session';

export const unsupportedSignInNotice =
  "That account's saved sign-in isn't supported by this version of Vaskor Client. Please sign in again.";

export async function passCredentialsToShell(set: CredentialSet): Promise<void> {
  // Fails with UnrecognisedCredentialsError for any kind but "vaskor".
  const credentials = set.passCredentials;
  await invoke('set_vk_creds', { ...credentials });
}

export interface SessionHooks {
  // The new session is the page's current one from here on.
  begin(session: Session): void;
  // Whether the session is still the page's current one.
  isCurrent(session: Session): boolean;
  // The first synchronisation of the session ended.
  loaded(session: Session): void;
}

// Answers false when the sign-in cannot be used and the user must sign in
// again.
export async function openSession(
  store: CredentialStore,
  set: CredentialSet,
  hooks: SessionHooks,
  options: SessionOptions = {},
): Promise<boolean> {
  // The page may have begun opening this account's database already.
  const early = takeOpening(set.dbKey);
  try {
    await passCredentialsToShell(set);
  } catch (error) {
    if (error instanceof UnrecognisedCredentialsError) {
      early?.db.then((db) => db.close()).catch(() => {});
      return false;
    }
    console.error('the shell did not take the credentials', error);
  }
  const db = await (early?.db ?? openDatabase(set.dbKey));
  const session = new Session(db, set, store, options);
  if (early) session.mList.takeRead(early.runs);
  hooks.begin(session);
  offerUpdate(set.accountId).catch((error: unknown) =>
    console.error('could not check for updates', error),
  );
  try {
    await migrateAccountDatabases(set.dbKey, db);
  } catch (error) {
    console.error('could not migrate the earlier databases', error);
  }
  if (set.type === 'vaskor' && hasLegacyMicrosoftAccounts()) {
    try {
      await migrateLegacyMicrosoftModels(await session.apiClient.me(), db);
    } catch (error) {
      console.error('could not migrate the Microsoft models', error);
    }
  }
  try {
    await session.mList.raiseFromCache();
    await session.mList.syncDb();
  } catch (error) {
    if (hooks.isCurrent(session)) console.error('the first synchronisation failed', error);
  } finally {
    hooks.loaded(session);
  }
  return true;
}
