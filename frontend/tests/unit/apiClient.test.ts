import { createHmac } from 'node:crypto';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ApiClient } from '../../src/core/apiClient';
import { isUnreachable } from '../../src/core/serviceReach';
import type { RunRecord } from '../../src/core/runRecord';
import {
  BearerTokenProvider,
  KeyPairTokenProvider,
  PasswordTokenProvider,
} from '../../src/core/tokenProviders';
import { fakeFetch } from '../support/fakeFetch';

const base = 'https://api.test.example/v5';
const me = { data: { account_id: '12345678' } };

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

function wireRun(id: string) {
  return {
    run_id: id,
    sim_id: { account_id: '12345678', chid: `c${id}` },
    open_time: '2024-01-01T00:00:00Z',
    running: { present: false },
    stored: { present: false },
    run_params: {},
  };
}

describe('ApiClient.url', () => {
  it.each([
    ['me', `${base}/me`],
    ['/me', `${base}/me`],
    ['', base],
    ['/orgs/1/runs?cursor=2', `${base}/orgs/1/runs?cursor=2`],
  ])('%s below the base is %s', (path, expected) => {
    expect(new ApiClient(undefined, { api_endpoint: base }).url(path).toString()).toBe(expected);
  });
});

describe('ApiClient.request', () => {
  it('adds the JSON content type to a request with method and body, and the bearer token', async () => {
    const requests = fakeFetch(() => ({ text: 'ok' }));
    const client = new ApiClient(new BearerTokenProvider('tok'), { api_endpoint: base });
    await client.request('/runs/x/project', { method: 'PUT', body: '10042' });
    expect(requests[0].headers.get('Content-Type')).toBe('application/json');
    expect(requests[0].headers.get('Authorization')).toBe('Bearer tok');
    expect(requests[0].credentials).toBe('include');
  });

  it('sends no content type without a body and no authorisation without a provider', async () => {
    const requests = fakeFetch(() => ({ body: me }));
    await new ApiClient(undefined, { api_endpoint: base }).request('/me');
    expect(requests[0].headers.has('Content-Type')).toBe(false);
    expect(requests[0].headers.has('Authorization')).toBe(false);
  });

  it('warns with the method and URL when the fetch itself fails, and rethrows', async () => {
    vi.stubGlobal('fetch', vi.fn().mockRejectedValue(new TypeError('network down')));
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const client = new ApiClient(undefined, { api_endpoint: base });
    await expect(client.request('/me', { method: 'GET' })).rejects.toThrow('network down');
    expect(warn).toHaveBeenCalledWith(`Failed: apiRequest[GET]: ${base}/me`);
  });
});

describe('a request the service takes and never answers', () => {
  // A fetch whose answer never begins: it ends only when its signal does.
  function silentService() {
    const sent: RequestInit[] = [];
    vi.stubGlobal('fetch', (_input: RequestInfo | URL, init: RequestInit = {}) => {
      sent.push(init);
      return new Promise<Response>((_resolve, reject) => {
        init.signal?.addEventListener('abort', () =>
          reject(new DOMException('The operation was aborted.', 'AbortError')),
        );
      });
    });
    return sent;
  }

  afterEach(() => {
    vi.useRealTimers();
  });

  it('fails a read after 60 s with a text that counts as the service not answering', async () => {
    vi.useFakeTimers();
    silentService();
    const client = new ApiClient(undefined, { api_endpoint: base });
    const asked = client.request('/me').catch((failure: unknown) => failure);
    await vi.advanceTimersByTimeAsync(59_999);
    let settled = false;
    void asked.then(() => (settled = true));
    await vi.advanceTimersByTimeAsync(0);
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    const failure = await asked;
    expect(failure).toBeInstanceOf(Error);
    expect((failure as Error).message).toBe('Vaskor did not answer within 60 s.');
    expect(isUnreachable(failure)).toBe(true);
    expect(client.reach.reach).toBe('unreachable');
    expect(client.reach.failure).toBe('Vaskor did not answer within 60 s.');
  });

  it('lets a request with a body take as long as its sending does', async () => {
    vi.useFakeTimers();
    const sent = silentService();
    const client = new ApiClient(undefined, { api_endpoint: base });
    let settled = false;
    void client
      .request('/runs', { method: 'POST', body: '{"input": "…"}' })
      .finally(() => (settled = true))
      .catch(() => undefined);
    await vi.advanceTimersByTimeAsync(10 * 60_000);
    expect(settled).toBe(false);
    expect(sent[0].signal).toBeUndefined();
  });

  it("ends when the page's own signal does, which is no news about the service", async () => {
    silentService();
    const client = new ApiClient(undefined, { api_endpoint: base });
    const page = new AbortController();
    const asked = client
      .request('/me', { signal: page.signal })
      .catch((failure: unknown) => failure);
    page.abort();
    const failure = await asked;
    expect((failure as Error).name).toBe('AbortError');
    expect(isUnreachable(failure)).toBe(false);
    expect(client.reach.reach).toBe('unknown');
  });
});

describe('ApiClient error answers', () => {
  it.each([
    [
      'an error document',
      404,
      'Not Found',
      JSON.stringify({ errors: [{ code: 'NoSuchRun', title: 'No such run', detail: 'gone' }] }),
      'NoSuchRun',
    ],
    ['an empty error list', 404, 'Not Found', '{"errors": []}', 'UnknownError'],
    [
      'an object without errors',
      500,
      'Internal Server Error',
      '{"x": 1}',
      '500: Internal Server Error: [object Object]',
    ],
    ['an array', 400, '', '[1,2]', '400: : 1,2'],
    [
      'an entry without a text code',
      400,
      'Bad Request',
      '{"errors": [{"code": 5}]}',
      '400: Bad Request: [object Object]',
    ],
    [
      'an HTML body',
      502,
      'Bad Gateway',
      '<html>down</html>',
      '502: Bad Gateway: <html>down</html>',
    ],
    [
      'a 401 error body',
      401,
      'Unauthorized',
      JSON.stringify({ id: 'x', code: 'TokenExpired', status: '401', title: 't', detail: 'd' }),
      '401: Unauthorized: [object Object]',
    ],
  ])('with %s throws %s', async (_, status, statusText, text, message) => {
    fakeFetch(() => ({ status, statusText, text }));
    const client = new ApiClient(new BearerTokenProvider('t'), { api_endpoint: base });
    await expect(client.run('vkr-1')).rejects.toThrow(message);
  });

  it('keeps the error document as the cause', async () => {
    const document = { errors: [{ code: 'NoSuchRun', title: 'No such run', detail: 'gone' }] };
    fakeFetch(() => ({ status: 404, body: document }));
    const failure = await new ApiClient(undefined, { api_endpoint: base }).run('x').catch((e) => e);
    expect(failure.cause).toEqual(document);
  });

  it('answers the error text of a run whatever its status', async () => {
    const requests = fakeFetch(() => ({ status: 404, text: 'no such log' }));
    const client = new ApiClient(undefined, { api_endpoint: base });
    expect(await client.errText('vkr-1', 'running')).toBe('no such log');
    expect(requests[0].url).toBe(`${base}/runs/vkr-1/err?phase=running`);
  });

  it.each([
    [
      'a 401 (the sign-in is not taken)',
      401,
      'Unauthorized',
      JSON.stringify({ id: 'x', code: 'NotAuthorized', status: '401', title: 't', detail: 'd' }),
      '401: Unauthorized: [object Object]',
    ],
    [
      'an error document',
      500,
      'Internal Server Error',
      JSON.stringify({ errors: [{ code: 'UnknownStdError', title: 'Internal error' }] }),
      'UnknownStdError',
    ],
  ])('throws the error of %s instead of answering its body as the log', async (...row) => {
    const [, status, statusText, text, message] = row;
    fakeFetch(() => ({ status, statusText, text }));
    const client = new ApiClient(undefined, { api_endpoint: base });
    await expect(client.errText('vkr-1', 'running')).rejects.toThrow(message);
  });
});

describe('ApiClient.onUnauthorized', () => {
  it('tells its listeners the path of every request answered 401, until they unsubscribe', async () => {
    fakeFetch((request) => ({ status: request.url.endsWith('/me') ? 200 : 401, body: me }));
    const client = new ApiClient(undefined, { api_endpoint: base });
    const told: string[] = [];
    const stop = client.onUnauthorized((path) => told.push(path));
    await client.request('/me');
    await client.request('/runs/vkr-1/events');
    await expect(client.run('vkr-2')).rejects.toThrow('401');
    stop();
    await client.request('/runs/vkr-3/events');
    expect(told).toEqual(['/runs/vkr-1/events', '/runs/vkr-2']);
  });
});

describe('ApiClient.accountId', () => {
  it.each([
    [{ data: { account_id: '11112222' } }, '11112222'],
    [{ data: { org: { account_id: '12345678' } } }, '12345678'],
    [{ data: { account_id: 5, org: { account_id: '33334444' } } }, '33334444'],
  ])('reads %o as %s and asks /me only once', async (answer, expected) => {
    const requests = fakeFetch(() => ({ body: answer }));
    const client = new ApiClient(undefined, { api_endpoint: base });
    expect(await client.accountId()).toBe(expected);
    expect(await client.accountId()).toBe(expected);
    expect(requests).toHaveLength(1);
  });

  it.each([[{ data: {} }], [{ data: { account_id: '' } }]])(
    'throws "no account id" for %o',
    async (answer) => {
      vi.spyOn(console, 'warn').mockImplementation(() => {});
      fakeFetch(() => ({ body: answer }));
      await expect(new ApiClient(undefined, { api_endpoint: base }).accountId()).rejects.toThrow(
        'no account id',
      );
    },
  );
});

describe('the signed-in user asked by several callers at once', () => {
  // Answers each /me only when the test lets it go.
  function heldMe() {
    const waiting: ((answer: { status?: number; body?: unknown }) => void)[] = [];
    const requests = fakeFetch(() => new Promise((answer) => waiting.push(answer)));
    return {
      requests,
      answerNext: (answer: { status?: number; body?: unknown }) => waiting.shift()!(answer),
    };
  }

  it('sends one GET /me for every caller that asks while it is on its way', async () => {
    const { requests, answerNext } = heldMe();
    const client = new ApiClient(undefined, { api_endpoint: base });
    const asked = Promise.all([
      client.accountId(),
      client.accountId(),
      client.signedInUser(),
      client.me(),
      client.runs(),
    ]);
    await vi.waitFor(() => expect(requests).toHaveLength(1));
    answerNext({ body: me });
    const [first, second, user, answer] = await asked;
    expect([first, second, user.accountId]).toEqual(['12345678', '12345678', '12345678']);
    expect(answer).toEqual(me.data);
    expect(requests.map((request) => request.url)).toEqual([`${base}/me`]);
  });

  it('keeps no failed answer: the next caller asks again', async () => {
    const { requests, answerNext } = heldMe();
    const client = new ApiClient(undefined, { api_endpoint: base });
    const failed = Promise.allSettled([client.accountId(), client.me()]);
    await vi.waitFor(() => expect(requests).toHaveLength(1));
    answerNext({ status: 500, body: { errors: [{ code: 'Down' }] } });
    expect((await failed).map((outcome) => outcome.status)).toEqual(['rejected', 'rejected']);
    const again = client.accountId();
    await vi.waitFor(() => expect(requests).toHaveLength(2));
    answerNext({ body: me });
    expect(await again).toBe('12345678');
  });

  it('answers a caller after the credential changed from a new request, and keeps its account', async () => {
    const { requests, answerNext } = heldMe();
    const client = new ApiClient(new BearerTokenProvider('old'), { api_endpoint: base });
    const before = client.accountId();
    await vi.waitFor(() => expect(requests).toHaveLength(1));
    client.forgetToken();
    const after = client.accountId();
    await vi.waitFor(() => expect(requests).toHaveLength(2));
    expect(requests.map((request) => request.headers.get('Authorization'))).toEqual([
      'Bearer old',
      null,
    ]);
    answerNext({ body: { data: { account_id: '11110000' } } });
    answerNext({ body: { data: { account_id: '22220000' } } });
    expect(await before).toBe('11110000');
    expect(await after).toBe('22220000');
    expect(await client.accountId()).toBe('22220000');
    expect(requests).toHaveLength(2);
  });

  it('keeps no account of the old credential answered after the change', async () => {
    const { requests, answerNext } = heldMe();
    const client = new ApiClient(new BearerTokenProvider('old'), { api_endpoint: base });
    const before = client.me();
    await vi.waitFor(() => expect(requests).toHaveLength(1));
    client.forgetToken();
    answerNext({ body: { data: { account_id: '11110000' } } });
    await before;
    const after = client.accountId();
    await vi.waitFor(() => expect(requests).toHaveLength(2));
    answerNext({ body: { data: { account_id: '22220000' } } });
    expect(await after).toBe('22220000');
  });
});

describe('pagers', () => {
  it('pass the listing signal to every page request they send', async () => {
    const signals: (AbortSignal | null | undefined)[] = [];
    fakeFetch((request) => {
      if (request.url.endsWith('/me')) return { body: me };
      return { body: { data: [wireRun('a')] } };
    });
    const recorded = globalThis.fetch;
    vi.stubGlobal('fetch', (input: RequestInfo | URL, init: RequestInit = {}) => {
      signals.push(init.signal);
      return recorded(input, init);
    });
    const client = new ApiClient(undefined, { api_endpoint: base });
    const control = new AbortController();
    for await (const run of await client.runs({ signal: control.signal })) void run;
    for await (const project of await client.projects({ signal: control.signal })) void project;
    // Each page request ends with the listing: its signal follows the listing's.
    const pages = signals.slice(1);
    expect(pages).toHaveLength(2);
    expect(pages.some((signal) => signal?.aborted)).toBe(false);
    control.abort();
    expect(pages.every((signal) => signal?.aborted)).toBe(true);
  });

  it('asks for runs since a time with a limit and follows links.next below the base', async () => {
    const since = new Date('2024-03-01T00:00:00Z');
    const requests = fakeFetch((request) => {
      if (request.url.endsWith('/me')) return { body: me };
      if (request.url.includes('cursor=2')) return { body: { data: [wireRun('b')] } };
      return { body: { data: [wireRun('a')], links: { next: '/orgs/12345678/runs?cursor=2' } } };
    });
    const client = new ApiClient(new BearerTokenProvider('t'), { api_endpoint: base });
    const runs = [];
    for await (const run of await client.runs({ updatedSince: since, limit: 100 }))
      runs.push(run.runId);
    expect(runs).toEqual(['a', 'b']);
    expect(requests.map((r) => r.url)).toEqual([
      `${base}/me`,
      `${base}/orgs/12345678/runs?from_time=${since.getTime()}&limit=100`,
      `${base}/orgs/12345678/runs?cursor=2`,
    ]);
  });

  it('fetches the next page only when the consumer asks for more', async () => {
    const requests = fakeFetch((request) =>
      request.url.endsWith('/me')
        ? { body: me }
        : { body: { data: [wireRun('a')], links: { next: '/more' } } },
    );
    const client = new ApiClient(undefined, { api_endpoint: base });
    for await (const run of await client.runs({ chid: 'room' })) {
      expect(run.runId).toBe('a');
      break;
    }
    expect(requests.map((r) => r.url)).toEqual([
      `${base}/me`,
      `${base}/orgs/12345678/runs?chid=room`,
    ]);
  });

  it.each([
    ['asks for the next page while the reader works on one', true, 3],
    ['asks for no page before the reader wants it', false, 2],
  ])('read ahead: %s', async (_, ahead, requested) => {
    const requests = fakeFetch((request) => {
      if (request.url.endsWith('/me')) return { body: me };
      if (request.url.includes('cursor=3')) return { status: 503, text: '"Unavailable"' };
      if (request.url.includes('cursor=2'))
        return { body: { data: [wireRun('b')], links: { next: '/runs?cursor=3' } } };
      return { body: { data: [wireRun('a')], links: { next: '/runs?cursor=2' } } };
    });
    const client = new ApiClient(undefined, { api_endpoint: base });
    const pages = (await client.runs()).pages({ ahead });
    const first = await pages.next();
    expect((first.value as RunRecord[]).map((run) => run.runId)).toEqual(['a']);
    // whatever is asked for while the reader holds the first page
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(requests).toHaveLength(requested);
    // the failure of a page asked for ahead comes when the reader gets to it
    expect(((await pages.next()).value as RunRecord[]).map((run) => run.runId)).toEqual(['b']);
    await expect(pages.next()).rejects.toThrow('Unavailable');
  });

  it('builds project and distribution records, the latter with the account id', async () => {
    fakeFetch((request) => {
      if (request.url.endsWith('/me')) return { body: me };
      if (request.url.endsWith('/project_details'))
        return {
          body: { data: [{ id: 'p', number: '7', creation_date: '2024-01-01T00:00:00Z' }] },
        };
      return { body: { data: [{ key: 'k', name: 'n', creation_date: '2024-01-01T00:00:00Z' }] } };
    });
    const client = new ApiClient(undefined, { api_endpoint: base });
    const projects = [];
    for await (const p of await client.projects()) projects.push(p);
    const distributions = [];
    for await (const d of await client.distributions()) distributions.push(d);
    expect(projects[0]).toMatchObject({ id: 'p', number: '7', softLimit: null });
    expect(distributions[0]).toMatchObject({ accountId: '12345678', key: 'k' });
  });

  it.each([
    ['a JSON object', '{"errors": []}', '[object Object]'],
    ['a body that is not JSON', 'oops', /JSON/],
  ])('a failed page with %s throws %s', async (_, text, message) => {
    fakeFetch((request) => (request.url.endsWith('/me') ? { body: me } : { status: 500, text }));
    const client = new ApiClient(undefined, { api_endpoint: base });
    const pager = await client.runs();
    await expect(pager[Symbol.asyncIterator]().next()).rejects.toThrow(message);
  });
});

describe('endpoint methods', () => {
  it('newRun refuses a bad core count before any request', async () => {
    const requests = fakeFetch(() => ({ body: me }));
    const client = new ApiClient(undefined, { api_endpoint: base });
    await expect(
      client.newRun({ chid: 'room', fds_version: '6.9.1', instance_type: 33 }, 'x'),
    ).rejects.toThrow('A run can use 1 to 32 cores, not 33');
    await expect(
      client.newRun({ chid: '', fds_version: '6.9.1', instance_type: 8 }, 'x'),
    ).rejects.toThrow('no CHID provided');
    expect(requests).toHaveLength(0);
  });

  it('newRun posts the input with its query, an idempotency key and both content types', async () => {
    const requests = fakeFetch((request) =>
      request.url.endsWith('/me') ? { body: me } : { body: { data: wireRun('new') } },
    );
    const client = new ApiClient(new BearerTokenProvider('t'), { api_endpoint: base });
    await client.newRun(
      { chid: 'room', fds_version: '6.9.1', instance_type: 8, project: '10042' },
      'input',
    );
    await client.newRun({ chid: 'room', fds_version: '6.9.1', instance_type: 'Cores4' }, 'input');
    const [first, second] = requests.filter((r) => r.method === 'POST');
    expect(first.url).toBe(
      `${base}/orgs/12345678/runs?chid=room&fds_version=6.9.1&instance_type=Cores8&project=10042&apply_mpi_transform=true`,
    );
    expect(first.headers.get('Content-Type')).toBe('application/octet-stream, application/json');
    expect(first.body).toBe('input');
    expect(second.url).toContain('instance_type=Cores4&apply_mpi_transform=true');
    expect(first.headers.get('Idempotency-Key')).toMatch(/^[0-9a-f-]{36}$/);
    expect(first.headers.get('Idempotency-Key')).not.toBe(second.headers.get('Idempotency-Key'));
  });

  it("newRun answered 409 throws the service's error document as any refusal does", async () => {
    const refusal = {
      errors: [{ code: 'ModelAlreadyRunning', title: 'Model already running', detail: 'busy' }],
    };
    fakeFetch((request) =>
      request.url.endsWith('/me') ? { body: me } : { status: 409, body: refusal },
    );
    const client = new ApiClient(undefined, { api_endpoint: base });
    const failure = await client
      .newRun({ chid: 'room', fds_version: '6.9.1', instance_type: 8 }, 'x')
      .catch((error: unknown) => error as Error);
    expect(failure).toBeInstanceOf(Error);
    expect((failure as Error).message).toBe('ModelAlreadyRunning');
    expect((failure as Error).cause).toEqual(refusal);
  });

  it('turns log times into dates and leaves the values alone', async () => {
    fakeFetch(() => ({
      body: {
        data: {
          name: 'mem',
          values: [
            { x: '2024-01-01T00:00:00Z', y: 1.5 },
            { x: 1704067260000, y: 2 },
          ],
        },
      },
    }));
    const log = await new ApiClient(undefined, { api_endpoint: base }).memLog('vkr-1');
    expect(log!.values).toEqual([
      { x: new Date('2024-01-01T00:00:00Z'), y: 1.5 },
      { x: new Date(1704067260000), y: 2 },
    ]);
  });

  it('answers null for a log without data', async () => {
    fakeFetch(() => ({ body: { data: null } }));
    expect(await new ApiClient(undefined, { api_endpoint: base }).cpuLog('vkr-1')).toBeNull();
  });

  it.each([
    ['outstandingTotal', ['aud', 1234], { currency: 'AUD', total: 1234 }],
    ['couponsTotal', ['gbp', 0], { currency: 'GBP', total: 0 }],
  ] as const)('%s upper-cases the currency', async (method, data, expected) => {
    fakeFetch((request) => (request.url.endsWith('/me') ? { body: me } : { body: { data } }));
    expect(await new ApiClient(undefined, { api_endpoint: base })[method]()).toEqual(expected);
  });

  it('percent-encodes workspace and simulation segments and sends PUT or DELETE', async () => {
    const requests = fakeFetch((request) =>
      request.url.endsWith('/me') ? { body: me } : { body: { data: {} } },
    );
    const client = new ApiClient(undefined, { api_endpoint: base });
    await client.setWorkspaceSimulation('w/1', 'a b', '{"pinned":true}');
    await client.setWorkspaceSimulation('w/1', 'a b');
    await client.setWorkspaceProject('w/1', '10 42', false);
    const sent = requests.slice(1).map((r) => `${r.method} ${r.url}`);
    expect(sent).toEqual([
      `PUT ${base}/orgs/12345678/workspaces/w%2F1/simulations/a%20b`,
      `DELETE ${base}/orgs/12345678/workspaces/w%2F1/simulations/a%20b`,
      `DELETE ${base}/orgs/12345678/workspaces/w%2F1/projects/10%2042`,
    ]);
  });

  it('createProject sends the limits under their wire names and answers a record', async () => {
    const requests = fakeFetch((request) =>
      request.url.endsWith('/me')
        ? { body: me }
        : {
            body: {
              data: {
                id: 'p',
                number: '9',
                creation_date: '2024-01-01T00:00:00Z',
                soft_limit: 100,
              },
            },
          },
    );
    const project = await new ApiClient(undefined, { api_endpoint: base }).createProject({
      number: '9',
      title: 'T',
      softLimit: 100,
      hardLimit: null,
    });
    expect(JSON.parse(requests[1].body as string)).toEqual({
      number: '9',
      title: 'T',
      soft_limit: 100,
      hard_limit: null,
    });
    expect(project.softLimit).toBe(100);
  });
});

describe('endpoint table', () => {
  type Call = (client: ApiClient) => Promise<unknown>;
  const acct = '/orgs/12345678';
  it.each<[string, Call, string, string, string | undefined]>([
    ['me', (c) => c.me(), 'GET', '/me', undefined],
    ['orgLogos', (c) => c.orgLogos(), 'GET', '/me/logos', undefined],
    ['workspaceTabs', (c) => c.workspaceTabs(), 'GET', '/me/workspace_tabs', undefined],
    [
      'setWorkspaceTabs',
      (c) => c.setWorkspaceTabs([{ kind: 'project', id: 'p' }]),
      'PUT',
      '/me/workspace_tabs',
      '{"tabs":[{"kind":"project","id":"p"}]}',
    ],
    ['users', (c) => c.users(), 'GET', `${acct}/users`, undefined],
    ['load', (c) => c.load(), 'GET', `${acct}/load`, undefined],
    ['billingRate', (c) => c.billingRate(), 'GET', `${acct}/billing/rate`, undefined],
    [
      'billingRate of another',
      (c) => c.billingRate('777'),
      'GET',
      '/orgs/777/billing/rate',
      undefined,
    ],
    ['getInvoices', (c) => c.getInvoices('777'), 'GET', '/orgs/777/invoices', undefined],
    ['run', (c) => c.run('vkr-1'), 'GET', '/runs/vkr-1', undefined],
    ['events', (c) => c.events('vkr-1'), 'GET', '/runs/vkr-1/events', undefined],
    ['progress', (c) => c.progress('vkr-1'), 'GET', '/runs/vkr-1/progress', undefined],
    ['takeSnapshot', (c) => c.takeSnapshot('vkr-1'), 'POST', '/runs/vkr-1/uploads', undefined],
    [
      'latestSnapshot',
      (c) => c.latestSnapshot('vkr-1'),
      'GET',
      '/runs/vkr-1/snapshots/latest/id',
      undefined,
    ],
    [
      'snapshotContents',
      (c) => c.snapshotContents('vkr-1', 's1'),
      'GET',
      '/runs/vkr-1/snapshots/s1/contents',
      undefined,
    ],
    [
      'snapshotFile',
      (c) => c.snapshotFile('vkr-1', 's1', 'room.out'),
      'GET',
      '/runs/vkr-1/snapshots/s1/contents/room.out',
      undefined,
    ],
    ['diskLog', (c) => c.diskLog('vkr-1'), 'GET', '/runs/vkr-1/log/disk', undefined],
    [
      'data',
      (c) => c.data('vkr-1', 'running', 'hrr', 'HRR'),
      'GET',
      '/runs/vkr-1/data?phase=running&csvtype=hrr&value=HRR',
      undefined,
    ],
    ['runData', (c) => c.runData('vkr-1'), 'GET', '/runs/vkr-1/data/run', undefined],
    [
      'runData of a phase',
      (c) => c.runData('vkr-1', 'stored'),
      'GET',
      '/runs/vkr-1/data/run?phase=stored',
      undefined,
    ],
    ['stop', (c) => c.stop('vkr-1'), 'PUT', '/runs/vkr-1/stop', undefined],
    ['kill', (c) => c.kill('vkr-1'), 'PUT', '/runs/vkr-1/kill', undefined],
    ['deprecate', (c) => c.deprecate('vkr-1'), 'PUT', '/runs/vkr-1/deprecate', undefined],
    [
      'setRunProject',
      (c) => c.setRunProject('vkr-1', '10042'),
      'PUT',
      '/runs/vkr-1/project',
      '10042',
    ],
    [
      'setSimulationTitle',
      (c) => c.setSimulationTitle('room fire', 'Big room'),
      'PUT',
      `${acct}/simulations/room%20fire/title`,
      'Big room',
    ],
    ['workspaces', (c) => c.workspaces(), 'GET', `${acct}/workspaces`, undefined],
    [
      'createWorkspace',
      (c) => c.createWorkspace('{"name":"W"}'),
      'POST',
      `${acct}/workspaces`,
      '{"name":"W"}',
    ],
    ['workspace', (c) => c.workspace('w/1'), 'GET', `${acct}/workspaces/w%2F1`, undefined],
    [
      'renameWorkspace',
      (c) => c.renameWorkspace('w/1', 'New'),
      'PUT',
      `${acct}/workspaces/w%2F1/name`,
      'New',
    ],
    [
      'deleteWorkspace',
      (c) => c.deleteWorkspace('w/1'),
      'DELETE',
      `${acct}/workspaces/w%2F1`,
      undefined,
    ],
    [
      'setWorkspaceProject included',
      (c) => c.setWorkspaceProject('w', '10042', true),
      'PUT',
      `${acct}/workspaces/w/projects/10042`,
      undefined,
    ],
    [
      'deleteProject',
      (c) => c.deleteProject('10042'),
      'DELETE',
      `${acct}/projects/10042`,
      undefined,
    ],
    [
      'setProjectTitle',
      (c) => c.setProjectTitle('10042', 'Tunnel'),
      'PUT',
      `${acct}/projects/10042/title`,
      'Tunnel',
    ],
    [
      'setProjectProjectBudget',
      (c) => c.setProjectProjectBudget('10042', { softLimit: 100, hardLimit: null }),
      'PUT',
      `${acct}/projects/10042/budget`,
      '{"soft_limit":100,"hard_limit":null}',
    ],
  ])('%s: method, address and body', async (_, call, method, path, body) => {
    const requests = fakeFetch((request) =>
      request.url.endsWith('/me')
        ? { body: me }
        : { body: { data: { values: [], events: [], files: [] } } },
    );
    await call(new ApiClient(new BearerTokenProvider('t'), { api_endpoint: base }));
    const sent = requests.at(-1)!;
    expect([sent.method, sent.url, sent.body]).toEqual([method, `${base}${path}`, body]);
  });

  it.each([
    [
      'invoiceLink',
      (c: ApiClient) => c.invoiceLink('777', 'in_1', 'pdf'),
      '/orgs/777/invoices/in_1/pdf',
    ],
    ['manageLink', (c: ApiClient) => c.manageLink('777'), '/orgs/777/billing/manage'],
  ])('%s answers the address without a request', (_, link, path) => {
    const requests = fakeFetch(() => ({ body: me }));
    expect(link(new ApiClient(undefined, { api_endpoint: base }))).toBe(`${base}${path}`);
    expect(requests).toHaveLength(0);
  });
});

describe('token providers', () => {
  it('signs the id key with the secret key (HMAC-SHA-256, standard Base64)', async () => {
    const idKey = btoa('vaskor-id-key-1');
    const secret = btoa('a secret of some length');
    const expected = createHmac('sha256', Buffer.from(secret, 'base64'))
      .update(Buffer.from(idKey, 'base64'))
      .digest('base64');
    const provider = new KeyPairTokenProvider(idKey, secret);
    expect(await provider.acquireToken()).toBe(`${idKey}:${expected}`);
    expect(provider.hmacDigest).toMatch(/=$/);
  });

  it('refuses an id key that is not Base64 at construction', () => {
    expect(() => new KeyPairTokenProvider('not base64!', btoa('s'))).toThrow();
  });

  it('logs in once with a form at /v3/login3 of the endpoint and prefixes the token', async () => {
    const requests = fakeFetch(() => ({ body: { jwt: 'abc.def.ghi' } }));
    const provider = new PasswordTokenProvider(
      '12345678',
      'al ice',
      'p&w=d',
      'https://api.test.example/v5',
    );
    expect(await provider.acquireToken()).toBe('pwd:abc.def.ghi');
    expect(await provider.acquireToken()).toBe('pwd:abc.def.ghi');
    expect(requests).toHaveLength(1);
    expect(requests[0].url).toBe('https://api.test.example/v3/login3');
    expect(requests[0].headers.get('Content-Type')).toBe('application/x-www-form-urlencoded');
    expect(String(requests[0].body)).toBe('accountid=12345678&username=al+ice&password=p%26w%3Dd');
  });

  it('logs in once for every request that waits for the token meanwhile, and again after a refusal', async () => {
    let refuse = true;
    const requests = fakeFetch((request) => {
      if (!request.url.endsWith('/login3')) return { body: me };
      const answer = refuse ? { status: 401, text: 'down' } : { body: { jwt: 'j' } };
      refuse = false;
      return answer;
    });
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const logins = () => requests.filter((request) => request.url.endsWith('/login3')).length;
    const client = new ApiClient(new PasswordTokenProvider('1', 'u', 'p', base), {
      api_endpoint: base,
    });
    const refused = await Promise.allSettled([client.me(), client.orgLogos(), client.runs()]);
    expect(refused.map((outcome) => outcome.status)).toEqual(['rejected', 'rejected', 'rejected']);
    expect(logins()).toBe(1);
    await Promise.all([client.me(), client.orgLogos(), client.runs(), client.projects()]);
    expect(logins()).toBe(2);
    const asked = requests.filter((request) => !request.url.endsWith('/login3'));
    expect(asked.map((request) => request.url).sort()).toEqual([`${base}/me`, `${base}/me/logos`]);
    for (const request of asked) expect(request.headers.get('Authorization')).toBe('Bearer pwd:j');
  });

  it('writes a refused login to the console and throws "Authorisation failed."', async () => {
    fakeFetch(() => ({ status: 401, text: 'bad password' }));
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const provider = new PasswordTokenProvider('1', 'u', 'p', 'https://api.test.example');
    await expect(provider.acquireToken()).rejects.toThrow('Authorisation failed.');
    expect(error).toHaveBeenCalledWith('bad password');
  });

  it('fails at once when the login answer carries no token', async () => {
    fakeFetch(() => ({ body: {} }));
    await expect(new PasswordTokenProvider('1', 'u', 'p').acquireToken()).rejects.toThrow(
      'no passwordToken',
    );
  });
});
