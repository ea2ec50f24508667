// Talking to the fake service from a test, beside the code under test: a
// service token of a seeded user, the runs the service lists, and listing
// faults.
import type { RunningFakeService } from '../../../testing/fake-service/src/service.mjs';

export async function serviceToken(
  service: RunningFakeService,
  password: string,
  username = 'alice',
): Promise<string> {
  const answer = await fetch(`${service.origin}/v3/login3`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
    body: new URLSearchParams({ accountid: service.state.org.account_id, username, password }),
  });
  return `pwd:${((await answer.json()) as { jwt: string }).jwt}`;
}

// Every run the service lists, as [run id, update time as ISO text], sorted.
export async function listedRuns(
  service: RunningFakeService,
  token: string,
): Promise<[string, string][]> {
  const seen: [string, string][] = [];
  let next: string | undefined = `/orgs/${service.state.org.account_id}/runs?limit=100`;
  while (next !== undefined) {
    const answer = await fetch(`${service.origin}/v5${next}`, {
      headers: { Authorization: `Bearer ${token}` },
    });
    const page = (await answer.json()) as {
      data: { run_id: string; update_time: string }[];
      links?: { next: string };
    };
    for (const run of page.data) seen.push([run.run_id, new Date(run.update_time).toISOString()]);
    next = page.links?.next;
  }
  return seen.sort();
}

// Spoils the `page`-th page request of the run listing once.
export function spoilRunListing(
  service: RunningFakeService,
  kind: 'cut' | 'malformed' | 'error' | 'stall',
  page: number,
): Promise<Response> {
  return fetch(`${service.origin}/testing/faults`, {
    method: 'POST',
    body: JSON.stringify({ listing: { list: 'runs', page, kind } }),
  });
}
