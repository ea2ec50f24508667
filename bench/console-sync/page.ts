// The benchmark page: a full run sync into an empty cache, and the anchor,
// the same pages (as many runs per page as the sync asks for) fetched and
// parsed with plain fetch, both in this page. Each side also gives the
// longest task the page ran while it went on.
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

// The main thread's tasks of 50 ms or more, as the browser reports them.
const longTasks: PerformanceEntry[] = [];
new PerformanceObserver((list) => longTasks.push(...list.getEntries())).observe({
  type: 'longtask',
  buffered: true,
});

// The longest task that started between `start` and `end` (0 for none); the
// observer is told of a task after it ended, so its report is waited for.
async function longestTaskBetween(start: number, end: number): Promise<number> {
  await new Promise((resolve) => setTimeout(resolve, 100));
  const during = longTasks.filter((task) => task.startTime >= start && task.startTime <= end);
  return Math.max(0, ...during.map((task) => task.duration));
}

function deleteCache(): Promise<void> {
  return new Promise((resolve, reject) => {
    const request = indexedDB.deleteDatabase(`vaskor.${setup.accountId}`);
    request.onsuccess = () => resolve();
    request.onerror = () => reject(request.error);
    request.onblocked = () => reject(new Error('the cache is still open elsewhere'));
  });
}

interface SideResult {
  ms: number;
  count: number;
  longest: number;
}

async function sync(): Promise<SideResult> {
  // An empty cache: the database deleted and opened again (created empty).
  await deleteCache();
  await openCache(setup.accountId);
  const start = performance.now();
  await syncRuns(api, true);
  const ms = performance.now() - start;
  const longest = await longestTaskBetween(start, start + ms);
  return { ms, count: (await cachedRuns(setup.accountId)).length, longest };
}

async function plainFetch(): Promise<SideResult> {
  const start = performance.now();
  const runs: unknown[] = [];
  let next: string | undefined = `/orgs/${setup.accountId}/runs?limit=${runsPerPage}`;
  while (next !== undefined) {
    const response = await fetch(`${setup.origin}/v5${next}`, {
      headers: { Authorization: `Bearer ${setup.token}` },
      credentials: 'include',
    });
    const page = (await response.json()) as {
      data: unknown[];
      links?: { next?: string };
    };
    runs.push(...page.data);
    next = page.links?.next ?? undefined;
  }
  const ms = performance.now() - start;
  return {
    ms,
    count: runs.length,
    longest: await longestTaskBetween(start, start + ms),
  };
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
