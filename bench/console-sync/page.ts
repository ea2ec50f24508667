// The benchmark page: a full run sync into an empty cache, and the anchor,
// the same pages (as many runs per page as the sync asks for) fetched and
// parsed with plain fetch, both in this page.
import { ApiClient } from '../../frontend/src/core/apiClient';
import { BearerTokenProvider } from '../../frontend/src/core/tokenProviders';
import { cachedRuns, openCache } from '../../frontend/src/console/data/cache';
import { runsPerPage, syncRuns } from '../../frontend/src/console/data/runSync';

interface Setup {
  origin: string;
  token: string;
  accountId: string;
}

let setup: Setup;
let api: ApiClient;

function deleteCache(): Promise<void> {
  return new Promise((resolve, reject) => {
    const request = indexedDB.deleteDatabase(`vaskor.${setup.accountId}`);
    request.onsuccess = () => resolve();
    request.onerror = () => reject(request.error);
    request.onblocked = () => reject(new Error('the cache is still open elsewhere'));
  });
}

async function sync(): Promise<{ ms: number; count: number }> {
  // An empty cache: the database deleted and opened again (created empty).
  await deleteCache();
  await openCache(setup.accountId);
  const start = performance.now();
  await syncRuns(api, true);
  const ms = performance.now() - start;
  return { ms, count: (await cachedRuns(setup.accountId)).length };
}

async function plainFetch(): Promise<{ ms: number; count: number }> {
  const start = performance.now();
  const runs: unknown[] = [];
  let next: string | undefined = `/orgs/${setup.accountId}/runs?limit=${runsPerPage}`;
  while (next !== undefined) {
    const response = await fetch(`${setup.origin}/v5${next}`, {
      headers: { Authorization: `Bearer ${setup.token}` },
      credentials: 'include',
    });
    const page = (await response.json()) as { data: unknown[]; links?: { next?: string } };
    runs.push(...page.data);
    next = page.links?.next ?? undefined;
  }
  return { ms: performance.now() - start, count: runs.length };
}

Object.assign(window, {
  consoleSyncBench: {
    init(given: Setup) {
      setup = given;
      api = new ApiClient(new BearerTokenProvider(given.token), {
        api_endpoint: `${given.origin}/v5`,
      });
    },
    sync,
    plainFetch,
    runsPerPage,
  },
});
