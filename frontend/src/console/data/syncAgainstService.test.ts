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

let service: RunningFakeService;
let api: ApiClient;
let token: string;

beforeAll(async () => {
  service = await startFakeService({ password: 'sync-test' });
  const answer = await fetch(`${service.origin}/v3/login3`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
    body: new URLSearchParams({
      accountid: service.state.org.account_id,
      username: 'alice',
      password: 'sync-test',
    }),
  });
  token = `pwd:${((await answer.json()) as { jwt: string }).jwt}`;
  api = new ApiClient(new BearerTokenProvider(token), { api_endpoint: `${service.origin}/v5` });
});

afterAll(() => service.close());

function spoil(kind: string, page: number) {
  return fetch(`${service.origin}/testing/faults`, {
    method: 'POST',
    body: JSON.stringify({ listing: { list: 'runs', page, kind } }),
  });
}

// Every run the service lists, as {run id: update time}.
async function serviceRuns(): Promise<Record<string, string>> {
  const seen: Record<string, string> = {};
  let next: string | undefined = `/orgs/${service.state.org.account_id}/runs?limit=100`;
  while (next !== undefined) {
    const page = (await (
      await fetch(`${service.origin}/v5${next}`, { headers: { Authorization: `Bearer ${token}` } })
    ).json()) as { data: { run_id: string; update_time: string }[]; links?: { next: string } };
    for (const run of page.data) seen[run.run_id] = new Date(run.update_time).toISOString();
    next = page.links?.next;
  }
  return seen;
}

async function cacheRuns(): Promise<Record<string, string | undefined>> {
  const runs = await cachedRuns(service.state.org.account_id);
  expect(new Set(runs.map((run) => run.runId)).size).toBe(runs.length);
  return Object.fromEntries(runs.map((run) => [run.runId, run.updateTime?.toISOString()]));
}

describe('run sync against the service', () => {
  it('a listing cut mid-page stores nothing; the next syncs fill the cache with exactly the service runs', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const account = service.state.org.account_id;
    expect(service.state.runs.length).toBeGreaterThan(50);

    await spoil('cut', 2);
    await expect(syncRuns(api, false)).rejects.toBeDefined();
    expect(await cacheRuns()).toEqual({});
    expect(await readRunsLastSync(account)).toBeUndefined();

    await syncRuns(api, false);
    const expected = await serviceRuns();
    expect(await cacheRuns()).toEqual(expected);
    const mark = await readRunsLastSync(account);
    expect(mark).toBe(Math.max(...Object.values(expected).map((t) => Date.parse(t))));

    for (const [kind, page] of [
      ['malformed', 3],
      ['error', 1],
      ['cut', 1],
    ] as const) {
      await spoil(kind, page);
      await expect(syncRuns(api, true), kind).rejects.toBeDefined();
      expect(await cacheRuns(), kind).toEqual(expected);
      expect(await readRunsLastSync(account), kind).toBe(mark);
    }

    await syncRuns(api, true);
    await syncRuns(api, false);
    expect(await cacheRuns()).toEqual(await serviceRuns());
  });
});
