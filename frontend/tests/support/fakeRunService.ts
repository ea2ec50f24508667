// A paged run and project listing behind a fetch stand-in, for the console's
// sync tests: the runs filtered by `from_time`, pages followed through
// links.next, and a hook that can spoil or hold back any answer.
import { vi } from 'vitest';
import { ApiClient } from '../../src/core/apiClient';
import type { ProjectWire } from '../../src/core/projectRecord';
import type { RunEntryWire } from '../../src/core/runRecord';

export const serviceBase = 'https://api.sync.example/v5';

export interface ServiceRequest {
  path: string;
  query: URLSearchParams;
  method: string;
}

// Answers a request with a Response of its own (or one that never comes), or
// lets the service answer when it gives undefined.
export type Intercept = (request: ServiceRequest) => Promise<Response> | Response | undefined;

let accounts = 0;
// Each test takes an account of its own: the page keeps its databases and
// coalescers per account for as long as the test file runs.
export function freshAccountId(): string {
  return String(20000000 + ++accounts);
}

export function wireRun(accountId: string, id: string, updateMs: number, extra = {}): RunEntryWire {
  return {
    run_id: id,
    sim_id: { account_id: accountId, chid: `chid_${id}` },
    open_time: new Date(updateMs - 3600000).toISOString(),
    close_time: null,
    update_time: new Date(updateMs).toISOString(),
    username: 'alice',
    project_id: 'p1',
    project_number: '10042',
    title: `Run ${id}`,
    version: 3,
    manual_upload: false,
    running: { present: false },
    stored: { present: false },
    deprecated: null,
    run_params: {
      instance_type: 'Cores8',
      model: 'fds',
      fds_version: '6.9.1',
      core_count: 8,
      mem_gb: 32,
    },
    ...extra,
  };
}

export function wireProject(id: string, number: string, title: string | null): ProjectWire {
  return {
    id,
    number,
    title,
    creation_date: '2026-03-04T05:06:07.089Z',
    soft_limit: ['Gbp', 250000],
    hard_limit: null,
    spend: ['Gbp', 1234],
    storage: { standard: 1200, archived: 0 },
  };
}

const json = (value: unknown, status = 200) =>
  new Response(JSON.stringify(value), {
    status,
    headers: { 'Content-Type': 'application/json' },
  });

export class FakeRunService {
  accountId = freshAccountId();
  runs = new Map<string, RunEntryWire>();
  projects: ProjectWire[] = [];
  pageSize = 3;
  requests: ServiceRequest[] = [];
  intercept: Intercept = () => undefined;
  api = new ApiClient(undefined, { api_endpoint: serviceBase });

  constructor() {
    vi.stubGlobal('fetch', (input: RequestInfo | URL, init: RequestInit = {}) =>
      this.#answer(new URL(String(input)), init.method ?? 'GET'),
    );
  }

  addRun(id: string, updateMs: number, extra = {}): RunEntryWire {
    const run = wireRun(this.accountId, id, updateMs, extra);
    this.runs.set(id, run);
    return run;
  }

  listings(): ServiceRequest[] {
    return this.requests.filter((r) => r.path === `/orgs/${this.accountId}/runs`);
  }

  async #answer(url: URL, method: string): Promise<Response> {
    const request = { path: url.pathname.replace(/^\/v5/, ''), query: url.searchParams, method };
    this.requests.push(request);
    const own = this.intercept(request);
    if (own !== undefined) return own;
    const { path, query } = request;
    if (path === '/me') return json({ data: { id: 'u1', org: { account_id: this.accountId } } });
    if (path === `/orgs/${this.accountId}/runs`) {
      const from = query.get('from_time');
      const listed = [...this.runs.values()].filter(
        (run) => from === null || Date.parse(run.update_time!) >= Number(from),
      );
      return this.#page(url, listed);
    }
    if (path === `/orgs/${this.accountId}/project_details`) return this.#page(url, this.projects);
    const one = /^\/runs\/([^/]+)$/.exec(path);
    if (one && this.runs.has(one[1])) return json({ data: this.runs.get(one[1]) });
    return json({ errors: [{ status: '404', code: 'UnknownNotFound', title: 'Not found' }] }, 404);
  }

  #page(url: URL, items: unknown[]): Response {
    const cursor = Number(url.searchParams.get('cursor') ?? 0);
    const body: { data: unknown[]; links?: { next: string } } = {
      data: items.slice(cursor, cursor + this.pageSize),
    };
    if (cursor + this.pageSize < items.length) {
      const next = new URLSearchParams(url.searchParams);
      next.set('cursor', String(cursor + this.pageSize));
      body.links = { next: `${url.pathname.replace(/^\/v5/, '')}?${next}` };
    }
    return json(body);
  }
}
