// Saved sign-ins and the wrapper through which both interfaces use one.
import { decodeJwt } from 'jose';
import { apiOrigin } from './apiBase';
import {
  BearerTokenProvider,
  KeyPairTokenProvider,
  PasswordTokenProvider,
  type TokenProvider,
  passwordTokenMark,
} from './tokenProviders';

// The two ways of signing in that give a service token.
export type SignInKind = 'microsoft' | 'password';

export interface VaskorCredential {
  type: 'vaskor';
  account_id?: string;
  token: string;
  userOrgInfo?: unknown;
  // The sign-in that gave the token, so that the account is asked to sign in
  // the same way once the token has expired; tokens saved before it was kept
  // have none.
  signIn?: SignInKind;
}

export interface PasswordCredential {
  type: 'password';
  account_id: string;
  username: string;
  password: string;
}

export interface KeysCredential {
  type: 'keys';
  id_key: string;
  secret_key: string;
  customerid: string;
}

export type Credential = VaskorCredential | PasswordCredential | KeysCredential;

export class UnrecognisedCredentialsError extends Error {
  constructor(type: unknown) {
    super(`unrecognised creds type: ${String(type)}`);
    this.name = 'UnrecognisedCredentialsError';
  }
}

// The `sub` claim of a JWT, read without verifying it.
export function tokenSubject(token: string): string | undefined {
  try {
    const sub = decodeJwt(token).sub;
    return typeof sub === 'string' && sub !== '' ? sub : undefined;
  } catch {
    return undefined;
  }
}

function credentialType(credential: unknown): unknown {
  return typeof credential === 'object' && credential !== null
    ? (credential as { type?: unknown }).type
    : undefined;
}

export class CredentialSet {
  readonly credentials: Credential;
  userOrgInfo: unknown;

  constructor(credentials: unknown) {
    const type = credentialType(credentials);
    if (type !== 'vaskor' && type !== 'password' && type !== 'keys') {
      throw new UnrecognisedCredentialsError(type);
    }
    this.credentials = credentials as Credential;
    this.userOrgInfo = (credentials as { userOrgInfo?: unknown }).userOrgInfo;
  }

  get type(): Credential['type'] {
    return this.credentials.type;
  }

  getUserOrgInfo(): unknown {
    return this.userOrgInfo;
  }

  setUserOrgInfo(info: unknown): void {
    this.userOrgInfo = info;
  }

  get id(): string {
    const c = this.credentials;
    switch (c.type) {
      case 'keys':
        return `keys.${c.id_key}`;
      case 'password':
        return `password.${c.account_id}.${c.username}`;
      case 'vaskor': {
        const subject = tokenSubject(c.token);
        const base = `vaskor.${c.account_id}`;
        return subject === undefined ? base : `${base}.${subject}`;
      }
    }
  }

  get previousIds(): string[] {
    const c = this.credentials;
    if (c.type === 'vaskor' && tokenSubject(c.token) !== undefined)
      return [`vaskor.${c.account_id}`];
    return [];
  }

  get accountId(): string | undefined {
    const c = this.credentials;
    return c.type === 'keys' ? c.customerid : c.account_id;
  }

  get dbKey(): string {
    return `vaskor.${this.accountId}`;
  }

  // How the account signs in again, when that is known: a token saved before
  // its sign-in was kept tells it only when it came from the password
  // exchange, whose tokens are marked "pwd:".
  get signInKind(): SignInKind | undefined {
    const c = this.credentials;
    if (c.type === 'password') return 'password';
    if (c.type !== 'vaskor') return undefined;
    if (c.signIn === 'microsoft' || c.signIn === 'password') return c.signIn;
    return typeof c.token === 'string' && c.token.startsWith(passwordTokenMark)
      ? 'password'
      : undefined;
  }

  get passCredentials(): { type: 'vaskor'; accountId: string | undefined; token: string } {
    const c = this.credentials;
    if (c.type !== 'vaskor') throw new UnrecognisedCredentialsError(c.type);
    return { type: c.type, accountId: c.account_id, token: c.token };
  }
}

// One-sided: an older identifier in `b` matches the newer one of `a` only.
export function sameCredential(a: CredentialSet, b: CredentialSet): boolean {
  return a.id === b.id || b.previousIds.includes(a.id);
}

export function tokenProviderFor(credential: Credential): TokenProvider | undefined {
  switch (credential.type) {
    case 'password':
      return new PasswordTokenProvider(
        credential.account_id,
        credential.username,
        credential.password,
        apiOrigin,
      );
    case 'keys':
      return new KeyPairTokenProvider(credential.id_key, credential.secret_key);
    case 'vaskor':
      return new BearerTokenProvider(credential.token);
    default:
      return undefined;
  }
}
