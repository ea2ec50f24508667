// What the console's end-to-end journeys share, in headless Chromium and in
// the real program: the stored sign-in and preferred view that the classic
// page leaves behind, and the status bar figures the service's data gives.
import type { RunningFakeService } from '../../../testing/fake-service/src/service.mjs';

export interface ConsoleAccount {
  id: string;
  token: string;
  // Local storage as the classic page leaves it before the console opens.
  storage: Record<string, string>;
}

export function consoleAccount(service: RunningFakeService, username: string): ConsoleAccount {
  const user = service.state.users.find((u) => u.username === username);
  if (user === undefined) throw new Error(`no user ${username}`);
  const token = service.issueToken(user);
  const id = `vaskor.${user.account_id}.${user.id}`;
  const credential = { type: 'vaskor', account_id: user.account_id, token };
  return {
    id,
    token,
    storage: {
      VaskorCredentials: JSON.stringify({ [id]: credential }),
      VaskorPreferredView: JSON.stringify({ view: 'console', accountId: id }),
    },
  };
}

export function money(currency: string, cents: number): string {
  const amount = (cents / 100).toLocaleString('en-GB', {
    minimumFractionDigits: 2,
    maximumFractionDigits: 2,
  });
  return `${currency.toUpperCase()}\u00a0${amount}`;
}

export async function data<T>(
  service: RunningFakeService,
  token: string,
  path: string,
): Promise<T> {
  const response = await fetch(`${service.origin}/v5${path}`, {
    headers: { Authorization: `Bearer ${token}` },
  });
  if (!response.ok) throw new Error(`${path}: ${response.status}`);
  return ((await response.json()) as { data: T }).data;
}

interface RunRow {
  close_time?: string | null;
  running?: { present?: boolean };
  run_params: { core_count?: number; mem_gb?: number };
}

// The status bar's texts for the service's current runs and bills: the cores
// and memory of the runs that hold a machine.
export async function expectedStatusTexts(
  service: RunningFakeService,
  token: string,
): Promise<{ figures: string[] }> {
  const acct = service.state.org.account_id;
  let cores = 0;
  let memory = 0;
  let next: string | undefined = `/orgs/${acct}/runs?limit=100`;
  while (next !== undefined) {
    const response = await fetch(`${service.origin}/v5${next}`, {
      headers: { Authorization: `Bearer ${token}` },
    });
    const page = (await response.json()) as { data: RunRow[]; links?: { next?: string } };
    for (const run of page.data) {
      // a closed run has given its machine back; a queued one has none yet
      if (run.close_time || run.running?.present !== true) continue;
      cores += run.run_params.core_count ?? 0;
      memory += run.run_params.mem_gb ?? 0;
    }
    next = page.links?.next?.replace(/^\/v5/, '');
  }
  const rate = await data<{ instant: { per_hour: [string, number] } }>(
    service,
    token,
    `/orgs/${acct}/billing/rate`,
  );
  const outstanding = await data<[string, number]>(
    service,
    token,
    `/orgs/${acct}/billing/outstanding/total`,
  );
  return {
    figures: [
      cores === 1 ? '1 core' : `${cores} cores`,
      `${memory} GiB RAM`,
      `${money(...rate.instant.per_hour)}/hr`,
      `${money(...outstanding)} outstanding`,
    ],
  };
}

export const downloadRunningQuestion =
  "A download is still running. If you switch now, its files still arrive, but its progress isn't shown and its directory isn't recorded as the model's local copy. Switch anyway?";
