import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CredentialStore, dropLegacyMicrosoftCredential } from '../../src/core/credentialStore';
import {
  CredentialSet,
  UnrecognisedCredentialsError,
  sameCredential,
  tokenProviderFor,
  tokenSubject,
} from '../../src/core/credentials';
import { legacyMicrosoftAccountsKey } from '../../src/core/legacyMicrosoftAccounts';
import { setShellBridge } from '../../src/core/shell';
import {
  accountDescription,
  signInWithMicrosoft,
  signInWithPassword,
  tokenSignIn,
} from '../../src/core/signIn';
import {
  BearerTokenProvider,
  KeyPairTokenProvider,
  PasswordTokenProvider,
} from '../../src/core/tokenProviders';
import { UserOrgInfoCache } from '../../src/core/userOrgInfoCache';
import { fakeFetch } from '../support/fakeFetch';
import { FakeShell, unsignedJwt } from '../support/fakeShell';

const key = 'VaskorCredentials';
const withSubject = unsignedJwt({ sub: 'user-1' });
const withoutSubject = unsignedJwt({ name: 'x' });

function stored(): Record<string, unknown> {
  return JSON.parse(localStorage.getItem(key) ?? '{}');
}

beforeEach(() => localStorage.clear());
afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  setShellBridge(undefined);
});

describe('tokenSubject', () => {
  it.each([
    [withSubject, 'user-1'],
    [withoutSubject, undefined],
    [unsignedJwt({ sub: '' }), undefined],
    [unsignedJwt({ sub: 42 }), undefined],
    ['not a jwt', undefined],
  ])('of %s is %s', (token, subject) => {
    expect(tokenSubject(token)).toBe(subject);
  });
});

describe('CredentialSet', () => {
  it.each([
    [
      { type: 'vaskor', account_id: 'A', token: withSubject },
      { id: 'vaskor.A.user-1', previousIds: ['vaskor.A'], dbKey: 'vaskor.A', accountId: 'A' },
    ],
    [
      { type: 'vaskor', account_id: 'A', token: 'opaque' },
      { id: 'vaskor.A', previousIds: [], dbKey: 'vaskor.A', accountId: 'A' },
    ],
    [
      { type: 'password', account_id: 'A', username: 'u', password: 'p' },
      { id: 'password.A.u', previousIds: [], dbKey: 'vaskor.A', accountId: 'A' },
    ],
    [
      { type: 'keys', id_key: 'K', secret_key: 'S', customerid: 'C' },
      { id: 'keys.K', previousIds: [], dbKey: 'vaskor.C', accountId: 'C' },
    ],
  ])('%o has %o', (credential, expected) => {
    const set = new CredentialSet(credential);
    expect({
      id: set.id,
      previousIds: set.previousIds,
      dbKey: set.dbKey,
      accountId: set.accountId,
    }).toEqual(expected);
  });

  it.each([
    [{ type: 'vaskor', account_id: 'A', token: 't', signIn: 'microsoft' }, 'microsoft'],
    [{ type: 'vaskor', account_id: 'A', token: 't', signIn: 'password' }, 'password'],
    // saved before the way was kept, or altered
    [{ type: 'vaskor', account_id: 'A', token: 't' }, undefined],
    [{ type: 'vaskor', account_id: 'A', token: 't', signIn: 'carrier pigeon' }, undefined],
    [{ type: 'vaskor', account_id: 'A', token: 'pwd:t' }, 'password'],
    [{ type: 'password', account_id: 'A', username: 'u', password: 'p' }, 'password'],
    [{ type: 'keys', id_key: 'K', secret_key: 'S', customerid: 'C' }, undefined],
  ])('%o signs in again by %s', (credential, kind) => {
    expect(new CredentialSet(credential).signInKind).toBe(kind);
  });

  it.each([[{ type: 'microsoft' }], [undefined], [{ token: 'x' }]])('refuses %o', (credential) => {
    expect(() => new CredentialSet(credential)).toThrow(UnrecognisedCredentialsError);
  });

  it('names the refused kind in its error', () => {
    const error = (() => {
      try {
        new CredentialSet({ type: 'microsoft' });
      } catch (e) {
        return e as Error;
      }
    })();
    expect(error?.name).toBe('UnrecognisedCredentialsError');
    expect(error?.message).toBe('unrecognised creds type: microsoft');
  });

  it('hands only a vaskor credential to the shell', () => {
    expect(
      new CredentialSet({ type: 'vaskor', account_id: 'A', token: 't' }).passCredentials,
    ).toEqual({
      type: 'vaskor',
      accountId: 'A',
      token: 't',
    });
    const password = new CredentialSet({
      type: 'password',
      account_id: 'A',
      username: 'u',
      password: 'p',
    });
    expect(() => password.passCredentials).toThrow(UnrecognisedCredentialsError);
  });

  it('compares sets one-sidedly through the previous ids', () => {
    const old = new CredentialSet({ type: 'vaskor', account_id: 'A', token: 'opaque' });
    const fresh = new CredentialSet({ type: 'vaskor', account_id: 'A', token: withSubject });
    expect(sameCredential(old, fresh)).toBe(true);
    expect(sameCredential(fresh, old)).toBe(false);
    expect(sameCredential(fresh, fresh)).toBe(true);
  });

  it('gives each kind its token provider', () => {
    expect(tokenProviderFor({ type: 'vaskor', token: 't' })).toBeInstanceOf(BearerTokenProvider);
    expect(
      tokenProviderFor({ type: 'keys', id_key: 'aWQ=', secret_key: 'c2U=', customerid: 'C' }),
    ).toBeInstanceOf(KeyPairTokenProvider);
    const password = tokenProviderFor({
      type: 'password',
      account_id: 'A',
      username: 'u',
      password: 'p',
    });
    expect(password).toBeInstanceOf(PasswordTokenProvider);
    expect((password as PasswordTokenProvider).api_endpoint).not.toMatch(/\/v5$/);
    expect(tokenProviderFor({ type: 'other' } as never)).toBeUndefined();
  });
});

describe('CredentialStore', () => {
  it('re-keys an entry stored under its old id and moves its account description', () => {
    localStorage.setItem(
      key,
      JSON.stringify({ 'vaskor.A': { type: 'vaskor', account_id: 'A', token: withSubject } }),
    );
    localStorage.setItem('vaskor.A.userOrgInfo', JSON.stringify({ org: 'Harrow' }));
    const store = CredentialStore.load();
    expect(Object.keys(store.credlist)).toEqual(['vaskor.A.user-1']);
    expect(Object.keys(stored())).toEqual(['vaskor.A.user-1']);
    expect(localStorage.getItem('vaskor.A.userOrgInfo')).toBeNull();
    expect(localStorage.getItem('vaskor.A.user-1.userOrgInfo')).toBe('{"org":"Harrow"}');
    expect(store.credlist['vaskor.A.user-1'].getUserOrgInfo()).toEqual({ org: 'Harrow' });
  });

  it('keeps the first of several entries with one id, and skips unknown kinds with a warning', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    localStorage.setItem(
      key,
      JSON.stringify({
        'vaskor.A.user-1': {
          type: 'vaskor',
          account_id: 'A',
          token: withSubject,
          userOrgInfo: 'first',
        },
        'vaskor.A': { type: 'vaskor', account_id: 'A', token: withSubject, userOrgInfo: 'second' },
        weird: { type: 'carrier-pigeon' },
      }),
    );
    const store = CredentialStore.load();
    expect(Object.keys(store.credlist)).toEqual(['vaskor.A.user-1']);
    expect(store.credlist['vaskor.A.user-1'].userOrgInfo).toBe('first');
    expect(warn).toHaveBeenCalledTimes(1);
    expect(Object.keys(stored())).toEqual(['vaskor.A.user-1']);
  });

  it('fails on a stored value that is not JSON', () => {
    localStorage.setItem(key, '{oops');
    expect(() => CredentialStore.load()).toThrow(SyntaxError);
  });

  it('drops legacy Microsoft credentials, recording each account once', () => {
    const idToken = unsignedJwt({
      iss: 'https://login.example/tid',
      sub: 'ms-1',
      preferred_username: 'al@example.com',
    });
    localStorage.setItem(
      key,
      JSON.stringify({
        m1: { type: 'microsoft', account_id: 'A', tokens: { id_token: idToken } },
        m2: { type: 'microsoft', tokens: { id_token: idToken } },
        m3: { type: 'microsoft' },
        ok: { type: 'vaskor', account_id: 'B', token: 'opaque' },
      }),
    );
    const store = CredentialStore.load();
    expect(Object.keys(store.credlist)).toEqual(['vaskor.B']);
    expect(stored()).toEqual({ 'vaskor.B': { type: 'vaskor', account_id: 'B', token: 'opaque' } });
    expect(JSON.parse(localStorage.getItem(legacyMicrosoftAccountsKey)!)).toEqual([
      {
        dbKey: 'microsoft.https://login.example/tid.ms-1',
        email: 'al@example.com',
        accountId: 'A',
      },
    ]);
  });

  it('drops a legacy credential whose ID token cannot be read, with a warning', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(
      dropLegacyMicrosoftCredential({ type: 'microsoft', tokens: { id_token: 'garbage' } }),
    ).toBe(true);
    expect(warn).toHaveBeenCalledWith(
      'could not read a legacy microsoft credential',
      expect.anything(),
    );
    expect(localStorage.getItem(legacyMicrosoftAccountsKey)).toBeNull();
    expect(dropLegacyMicrosoftCredential({ type: 'vaskor' })).toBe(false);
    expect(dropLegacyMicrosoftCredential(null)).toBe(false);
  });

  it('keeps entries another page added meanwhile when adding an account', () => {
    const store = CredentialStore.load();
    localStorage.setItem(
      key,
      JSON.stringify({ 'vaskor.B': { type: 'vaskor', account_id: 'B', token: 'b' } }),
    );
    store.addAccount(new CredentialSet({ type: 'vaskor', account_id: 'A', token: 'a' }));
    expect(Object.keys(stored()).sort()).toEqual(['vaskor.A', 'vaskor.B']);
    const credential = store.addPasswordAccount('C', 'u', 'p');
    expect(credential).toEqual({ type: 'password', account_id: 'C', username: 'u', password: 'p' });
    expect(Object.keys(stored()).sort()).toEqual(['password.C.u', 'vaskor.A', 'vaskor.B']);
  });

  it('forgets a removed entry only once stored; replace stores the new one', () => {
    const store = CredentialStore.load();
    store.addAccount(new CredentialSet({ type: 'vaskor', account_id: 'A', token: 'a' }));
    store.remove('vaskor.A');
    expect(Object.keys(CredentialStore.load().credlist)).toEqual(['vaskor.A']);
    store.replace(
      'vaskor.A',
      new CredentialSet({ type: 'vaskor', account_id: 'A', token: withSubject }),
    );
    expect(Object.keys(stored())).toEqual(['vaskor.A.user-1']);
  });

  // Two parts of a page, each with its own copy loaded before the other
  // changed the saved sign-ins: every change starts from what is saved.
  describe('two copies of the store', () => {
    const set = (account: string, token = account) =>
      new CredentialSet({ type: 'vaskor', account_id: account, token });
    it.each<[string, (old: CredentialStore) => void, string[]]>([
      ['replace', (old) => old.replace('vaskor.A', set('A', 'fresh')), ['vaskor.A', 'vaskor.B']],
      ['addAccount', (old) => old.addAccount(set('D')), ['vaskor.A', 'vaskor.B', 'vaskor.D']],
      ['remove and store', (old) => (old.remove('vaskor.A'), old.store()), ['vaskor.B']],
    ])('%s keeps what the other added and drops what it removed', (_, change, kept) => {
      const other = new CredentialStore();
      other.addAccount(set('A'));
      other.addAccount(set('C'));
      const old = CredentialStore.load();
      other.addAccount(set('B'));
      other.remove('vaskor.C');
      other.store();
      change(old);
      expect(Object.keys(stored()).sort()).toEqual(kept);
      expect(Object.keys(old.credlist).sort()).toEqual(kept);
    });

    it('replace stores the new token over the old one the other copy still holds', () => {
      const old = CredentialStore.load();
      old.addAccount(set('A', 'expired'));
      const other = CredentialStore.load();
      old.replace('vaskor.A', set('A', 'fresh'));
      other.addAccount(set('B'));
      expect(stored()).toEqual({
        'vaskor.A': { type: 'vaskor', account_id: 'A', token: 'fresh' },
        'vaskor.B': { type: 'vaskor', account_id: 'B', token: 'B' },
      });
    });
  });

  it('reads an account description that is not JSON as none, with an error', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const set = new CredentialSet({ type: 'vaskor', account_id: 'A', token: 'a' });
    localStorage.setItem('vaskor.A.userOrgInfo', '{bad');
    expect(new UserOrgInfoCache(set).cachedUserOrgInfo).toBeUndefined();
    expect(error).toHaveBeenCalledWith('{bad', expect.any(SyntaxError));
  });
});

describe('browser sign-ins', () => {
  let shell: FakeShell;
  beforeEach(() => {
    shell = new FakeShell();
    setShellBridge(shell);
    vi.spyOn(console, 'log').mockImplementation(() => {});
  });

  it('follows the stages and answers a credential set, its account taken from /me', async () => {
    const requests = fakeFetch(() => ({ body: { data: { org: { account_id: '40718825' } } } }));
    shell.on('vk_password_login', () => {
      shell.emit('vk-login-progress', 'finishing');
      return { success: true, data: { type: 'vaskor', token: withSubject }, error: null };
    });
    const stages: string[] = [];
    const result = await signInWithPassword((s) => stages.push(s));
    expect(stages).toEqual(['browser', 'finishing']);
    expect(result.success).toBe(true);
    if (!result.success) return;
    expect(result.data.credentials).toEqual({
      type: 'vaskor',
      token: withSubject,
      account_id: '40718825',
      signIn: 'password',
    });
    expect(result.data.signInKind).toBe('password');
    expect(result.data.id).toBe('vaskor.40718825.user-1');
    expect(requests[0].headers.get('Authorization')).toBe(`Bearer ${withSubject}`);
    expect(shell.listenerCount('vk-login-progress')).toBe(0);
  });

  it.each([
    ['Microsoft', signInWithMicrosoft, 'vk_login', 'microsoft'],
    ['password', signInWithPassword, 'vk_password_login', 'password'],
  ] as const)('keeps that the token came from the %s sign-in', async (_, signIn, command, kind) => {
    fakeFetch(() => ({ body: { data: { org: { account_id: '40718825' } } } }));
    shell.on(command, () => ({ success: true, data: { type: 'vaskor', token: withSubject } }));
    const result = await signIn();
    expect(result.success && result.data.credentials).toMatchObject({ signIn: kind });
    expect(result.success && result.data.signInKind).toBe(kind);
  });

  it.each([
    [
      { name: 'Ada', email: 'a@x', username: 'ada', role: 'admin', org: { name: 'O', id: 9 } },
      { name: 'Ada', email: 'a@x', org: { name: 'O' } },
    ],
    [{ email: 'a@x', name: '', org: {} }, { email: 'a@x' }],
    [{ name: 7, org: null, account_id: 'A' }, undefined],
  ])('describes the /me answer %j as %j', (me, description) => {
    expect(accountDescription(me)).toEqual(description);
  });

  // A body that streams blanks after its opening for as long as it is read.
  function endlessMe(): Response {
    const blanks = new Uint8Array(1024 * 1024).fill(0x20);
    let opened = false;
    const body = new ReadableStream<Uint8Array>({
      pull(controller) {
        controller.enqueue(opened ? blanks : new TextEncoder().encode('{"data": '));
        opened = true;
      },
    });
    return new Response(body, { status: 200 });
  }

  it.each([
    [
      'an answer that never ends',
      async () => endlessMe(),
      "Cannot reach Vaskor to finish signing in (Vaskor's answer is larger than 32 MiB; it was not read). No account was added.",
    ],
    [
      'no answer',
      async () => {
        throw new TypeError('Failed to fetch');
      },
      'Cannot reach Vaskor to finish signing in (Failed to fetch). No account was added.',
    ],
    [
      "the service's own failure",
      async () => new Response('{"errors": [{"code": "UnknownStdError"}]}', { status: 500 }),
      'Cannot reach Vaskor to finish signing in (UnknownStdError). No account was added.',
    ],
    [
      'a user without an account',
      async () => new Response('{"data": {"name": "Ada"}}', { status: 200 }),
      'Vaskor did not say who signed in (no account id). No account was added.',
    ],
  ])('fails a sign-in whose user cannot be read (%s)', async (_, answer, message) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    vi.stubGlobal('fetch', vi.fn(answer));
    shell.on('vk_login', () => ({
      success: true,
      data: { type: 'vaskor', token: withSubject },
      error: null,
    }));
    expect(await signInWithMicrosoft()).toEqual({
      success: false,
      error: { code: 'UserUnread', message },
    });
    await expect(tokenSignIn(withSubject, 'password')).rejects.toThrow(message);
  });

  it.each([
    [
      { success: true, data: null, error: null },
      { code: 'Other', message: 'Login failed' },
    ],
    [
      { success: false, data: null, error: { code: 'NotAuthorized', title: 'T', detail: 'D' } },
      { code: 'NotAuthorized', message: 'D' },
    ],
    [
      { success: false, data: null, error: { code: 'Other', title: 'T', detail: '' } },
      { code: 'Other', message: 'T' },
    ],
    [
      { success: false, data: null, error: { title: '', detail: '' } },
      { code: 'Other', message: 'Login failed' },
    ],
  ])('turns the answer %o into the failure %o', async (answer, error) => {
    shell.on('vk_login', () => answer);
    expect(await signInWithMicrosoft()).toEqual({ success: false, error });
  });

  it('ends its subscription when the command is rejected', async () => {
    shell.on('vk_password_login', () => Promise.reject('Command vk_password_login not found'));
    await expect(signInWithPassword()).rejects.toBe('Command vk_password_login not found');
    expect(shell.listenerCount('vk-login-progress')).toBe(0);
  });
});
