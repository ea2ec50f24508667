// A page over the console's data layer alone: the run sync into the account
// cache with a bearer token, and what the cache then holds.
import { apiBaseUrl } from '../../../src/core/apiBase';
import { ApiClient } from '../../../src/core/apiClient';
import { BearerTokenProvider } from '../../../src/core/tokenProviders';
import { cachedRuns } from '../../../src/console/data/cache';
import { syncRuns } from '../../../src/console/data/runSync';

let api: ApiClient | undefined;

Object.assign(window, {
  consoleSync: {
    start(token: string) {
      api = new ApiClient(new BearerTokenProvider(token), { api_endpoint: apiBaseUrl });
    },
    // Answers "done" or the message of the failure.
    async sync(full: boolean): Promise<string> {
      try {
        await syncRuns(api!, full);
        return 'done';
      } catch (error) {
        return `failed: ${(error as Error).message}`;
      }
    },
    async runs(): Promise<[string, string | undefined][]> {
      const runs = await cachedRuns(await api!.accountId());
      return runs.map((run) => [run.runId, run.updateTime?.toISOString()]);
    },
  },
});
document.getElementById('status')!.textContent = 'ready';
