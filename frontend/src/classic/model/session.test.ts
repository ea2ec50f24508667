// The classic session against the fake service: the version check, the
// expired sign-in, the stored core usage, the outstanding balance and the
// file cache.
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { openDatabase } from '../../core/accountDb';
import { CredentialSet } from '../../core/credentials';
import { CredentialStore } from '../../core/credentialStore';
import { BearerTokenProvider } from '../../core/tokenProviders';
import {
  classicSession,
  expiredToken,
  runIn,
  startClassicService,
  type ClassicService,
} from '../../../tests/support/classicSession';
import { chooseDirectory, Session } from './session';

let service: ClassicService;

beforeAll(async () => {
  service = await startClassicService();
});

afterAll(() => service.close());

afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  localStorage.clear();
});

describe('checkClientVersion', () => {
  it.each([
    ['0.14.1', '0.12.0', false],
    ['0.11.9', '0.12.0', true],
    ['0.12.0-beta.1', '0.12.0', true],
    ['0.12.0', '0.12.0', false],
  ])('client %s against a minimum of %s: outdated %s', async (client, minimum, outdated) => {
    const { session, shell } = await classicSession(service);
    shell.on('plugin:app|version', () => client);
    service.state.minClientVersion = minimum;
    expect(await session.checkClientVersion()).toEqual({
      clientVersion: client,
      serverVersion: '5.14.2',
      minClientVersion: minimum,
      outdated,
    });
    // the root of the API host, without the token
    const root = service.requests.filter((r) => r.path === '/').at(-1)!;
    expect(root.headers.authorization).toBeUndefined();
  });

  it('warns and answers not outdated when a version is not a semantic version', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const { session, shell } = await classicSession(service);
    shell.on('plugin:app|version', () => 'dev build');
    service.state.minClientVersion = '0.12.0';
    expect((await session.checkClientVersion()).outdated).toBe(false);
    expect(warn).toHaveBeenCalledOnce();
  });

  it('fails with the status of an API root that does not answer 2xx', async () => {
    const { session } = await classicSession(service);
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => new Response('down', { status: 503, statusText: 'Service Unavailable' })),
    );
    await expect(session.checkClientVersion()).rejects.toThrow(
      'server information: 503 Service Unavailable',
    );
  });
});

describe('an expired sign-in', () => {
  it('is noticed from GET "/me" once, and not from other paths', async () => {
    const { session } = await classicSession(service, { token: expiredToken(service) });
    let heard = 0;
    session.unauthorizedChanged.attach(() => (heard += 1));
    const other = await session.apiClient.request(`/orgs/${service.state.org.account_id}/load`);
    expect(other.status).toBe(401);
    expect(session.unauthorized).toBe(false);
    // reading the models asks for the account id, and answers the cached
    // models all the same
    expect(await session.mList.models()).toEqual(new Map());
    await vi.waitFor(() => expect(session.unauthorized).toBe(true));
    expect(heard).toBe(1);
    await session.apiClient.request('me');
    expect(heard).toBe(1);
  });

  it('does not mark a session whose sign-in is good', async () => {
    const { session } = await classicSession(service);
    await session.mList.models();
    expect(session.unauthorized).toBe(false);
  });
});

describe('a session that cannot sign in', () => {
  it('shows the error dialog and stays in place', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { shell } = await classicSession(service);
    const db = await openDatabase('vaskor.unusable');
    const config = new CredentialSet({
      type: 'password',
      account_id: service.state.org.account_id,
      username: 'alice',
      password: 'wrong',
    });
    const session = new Session(db, config, new CredentialStore(), {
      apiBase: `${service.origin}/v5`,
    });
    await vi.waitFor(() => expect(shell.commandCalls('plugin:dialog|message')).toHaveLength(1));
    const [dialog] = shell.commandCalls('plugin:dialog|message');
    expect(dialog.args).toMatchObject({ title: 'An error has occured', kind: 'error' });
    expect(String(dialog.args.message).length).toBeGreaterThan(0);
    expect(session.mList).toBeDefined();
    session.close();
  });
});

describe('usage under "<dbKey>.load"', () => {
  it('stores, reads back, and reads none for a missing or broken entry', async () => {
    const { session } = await classicSession(service);
    const key = `vaskor.${service.state.org.account_id}.load`;
    expect(session.dbKey).toBe(`vaskor.${service.state.org.account_id}`);
    expect(session.usage).toBeUndefined();
    session.usage = { used_cores: 3, reserved_cores: 0 };
    expect(localStorage.getItem(key)).toBe('{"used_cores":3,"reserved_cores":0}');
    expect(session.usage).toEqual({ used_cores: 3, reserved_cores: 0 });
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    localStorage.setItem(key, '{not json');
    expect(session.usage).toBeUndefined();
    expect(error).toHaveBeenCalled();
  });

  it('counts the cores of the cached runs that hold a machine, as the service does', async () => {
    vi.spyOn(console, 'log').mockImplementation(() => {});
    const { session } = await classicSession(service);
    await session.mList.syncDbRemote();
    // a queued run is open but waits for its machine
    expect(runIn(service, 'queued').close_ms).toBeUndefined();
    const load = await session.apiClient.load<{ used_cores: number }>();
    const expected = load.used_cores;
    expect(expected).toBeGreaterThan(0);
    expect(await session.updateCurrentUsage()).toEqual({
      used_cores: expected,
      reserved_cores: 0,
    });
    expect(session.usage).toEqual({ used_cores: expected, reserved_cores: 0 });
  });
});

describe('updateOutstanding', () => {
  it('is the outstanding total less the coupons, in upper-case currency', async () => {
    const { session } = await classicSession(service);
    const unpaid = service.state.invoices
      .filter((i) => !i.paid)
      .reduce((sum, i) => sum + i.total[1], 0);
    await session.updateOutstanding();
    expect(session.outstanding).toBe(`GBP ${((unpaid - 2500) / 100).toFixed(2)}`);
  });

  it('keeps its minus sign, and keeps the previous text when a request fails', async () => {
    const { session } = await classicSession(service);
    vi.spyOn(session.apiClient, 'outstandingTotal').mockResolvedValue({
      currency: 'AUD',
      total: 1234,
    });
    vi.spyOn(session.apiClient, 'couponsTotal').mockResolvedValue({ currency: 'AUD', total: 2000 });
    await session.updateOutstanding();
    expect(session.outstanding).toBe('AUD -7.66');
    session.apiClient.authProvider = new BearerTokenProvider(expiredToken(service));
    vi.mocked(session.apiClient.couponsTotal).mockRejectedValue(new Error('TokenExpired'));
    await session.updateOutstanding();
    expect(session.outstanding).toBe('AUD -7.66');
  });
});

describe('chooseDirectory', () => {
  it('asks the open dialog for one folder without a title', async () => {
    const { shell } = await classicSession(service);
    shell.on('plugin:dialog|open', () => '/models/picked');
    expect(await chooseDirectory()).toBe('/models/picked');
    expect(shell.commandCalls('plugin:dialog|open')[0].args).toEqual({
      options: { title: undefined, directory: true, multiple: false },
    });
    shell.on('plugin:dialog|open', () => null);
    expect(await chooseDirectory()).toBeUndefined();
  });
});
