// @vitest-environment node
// The run sync against the fake service on 127.0.0.1: listings cut off or
// spoiled on purpose, then synced again.
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import {
  startFakeService,
  type RunningFakeService,
} from '../../../../testing/fake-service/src/service.mjs';
import { ApiClient } from '../../core/apiClient';
import { BearerTokenProvider } from '../../core/tokenProviders';
import { cachedRuns, readRunsLastSync } from './cache';
import { syncRuns } from './runSync';
import {
  listedRuns,
  serviceToken,
  spoilRunListing,
} from '../../../tests/support/fakeServiceClient';

let service: RunningFakeService;
let api: ApiClient;
let token: string;

beforeAll(async () => {
  // The service's clock stands still, so that a running run's update time is
  // the same in the sync's listing and in the one the cache is compared with.
  const at = Date.now();
  // Three pages of runs, so that a listing can fail part-way.
  service = await startFakeService({ password: 'sync-test', clock: () => at, runCount: 250 });
  token = await serviceToken(service, 'sync-test');
  api = new ApiClient(new BearerTokenProvider(token), { api_endpoint: `${service.origin}/v5` });
});

afterAll(() => service.close());

async function cacheRuns(): Promise<[string, string | undefined][]> {
  const runs = await cachedRuns(service.state.org.account_id);
  return runs
    .map((run): [string, string | undefined] => [run.runId, run.updateTime?.toISOString()])
    .sort();
}

describe('run sync against the service', () => {
  it('a listing cut mid-page stores nothing; the next syncs fill the cache with exactly the service runs', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const account = service.state.org.account_id;
    expect(service.state.runs.length).toBeGreaterThan(200);

    await spoilRunListing(service, 'cut', 2);
    await expect(syncRuns(api, false)).rejects.toBeDefined();
    expect(await cacheRuns()).toEqual([]);
    expect(await readRunsLastSync(account)).toBeUndefined();

    await syncRuns(api, false);
    const expected = await listedRuns(service, token);
    expect(await cacheRuns()).toEqual(expected);
    const mark = await readRunsLastSync(account);
    expect(mark).toBe(Math.max(...expected.map(([, time]) => Date.parse(time))));

    for (const [kind, page] of [
      ['malformed', 3],
      ['error', 1],
      ['cut', 1],
    ] as const) {
      await spoilRunListing(service, kind, page);
      await expect(syncRuns(api, true), kind).rejects.toBeDefined();
      expect(await cacheRuns(), kind).toEqual(expected);
      expect(await readRunsLastSync(account), kind).toBe(mark);
    }

    await syncRuns(api, true);
    await syncRuns(api, false);
    expect(await cacheRuns()).toEqual(await listedRuns(service, token));
  });
});
