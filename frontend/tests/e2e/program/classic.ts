// The classic model layer as one script that the end-to-end test injects
// into the program's page, so that its transactions run against the real
// shell.
import { openDatabase } from '../../../src/core/accountDb';
import { CredentialSet } from '../../../src/core/credentials';
import { CredentialStore } from '../../../src/core/credentialStore';
import { Session } from '../../../src/classic/model/session';

(window as unknown as Record<string, unknown>).vaskorClassic = {
  openDatabase,
  CredentialSet,
  CredentialStore,
  Session,
};
