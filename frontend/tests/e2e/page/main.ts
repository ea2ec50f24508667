// A page over the front-end core alone: it signs in with a password
// credential, lists the organisation's runs and projects through the pagers
// and keeps them in the account database, as the interfaces do.
import { openDatabase } from '../../../src/core/accountDb';
import { apiBaseUrl } from '../../../src/core/apiBase';
import { ApiClient } from '../../../src/core/apiClient';
import { CredentialSet, tokenProviderFor } from '../../../src/core/credentials';
import { CredentialStore } from '../../../src/core/credentialStore';
import { transactionDone } from '../../../src/core/idbPromises';
import { runEntry } from '../../../src/core/runRecord';

async function signInAndSync(accountId: string, username: string, password: string) {
  const store = CredentialStore.load();
  const credential = store.addPasswordAccount(accountId, username, password);
  const set = new CredentialSet(credential);
  const client = new ApiClient(tokenProviderFor(credential), { api_endpoint: apiBaseUrl });
  const runs = [];
  for await (const run of await client.runs({ limit: 20 })) runs.push(run);
  const projects = [];
  for await (const project of await client.projects()) projects.push(project);
  const db = await openDatabase(set.dbKey);
  try {
    const tx = db.transaction(['runs', 'projects'], 'readwrite');
    for (const run of runs) tx.objectStore('runs').put(runEntry(run));
    for (const project of projects) {
      tx.objectStore('projects').put({ ...project, creation_date: project.created.toISOString() });
    }
    await transactionDone(tx);
  } finally {
    db.close();
  }
  return { credentialId: set.id, dbKey: set.dbKey, runs: runs.length, projects: projects.length };
}

(window as unknown as Record<string, unknown>).signInAndSync = signInAndSync;
document.getElementById('status')!.textContent = 'ready';
