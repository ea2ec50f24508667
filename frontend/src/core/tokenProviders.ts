// Where the bearer token of the service's requests comes from.
import { readAnswerJson, readAnswerText } from './boundedAnswer';
import { apiHostOrigin } from './config';

export interface TokenProvider {
  init(): Promise<void>;
  acquireToken(): Promise<string>;
}

// A password exchange that did not give a token, with the status the
// service answered.
export class PasswordLoginError extends Error {
  readonly status: number;

  constructor(status: number, message: string) {
    super(message);
    this.name = 'PasswordLoginError';
    this.status = status;
  }
}

// What the service's token of a password exchange is sent with.
export const passwordTokenMark = 'pwd:';

// Account id, user name and password exchanged for a token at "/v3/login3".
export class PasswordTokenProvider implements TokenProvider {
  #token: string | undefined;
  // The login on its way, shared by every caller that waits for a token
  // meanwhile; a failed one is not kept.
  #loggingIn: Promise<void> | undefined;
  accountId: string;
  username: string;
  password: string;
  api_endpoint: string;

  constructor(accountId: string, username: string, password: string, endpoint?: string) {
    this.accountId = accountId;
    this.username = username;
    this.password = password;
    this.api_endpoint = endpoint ?? apiHostOrigin;
  }

  async passwordLogin(accountId: string, username: string, password: string): Promise<void> {
    const body = new URLSearchParams();
    body.append('accountid', accountId);
    body.append('username', username);
    body.append('password', password);
    const response = await fetch(new URL('/v3/login3', this.api_endpoint), {
      method: 'POST',
      headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
      body,
    });
    if (response.status !== 200 && response.status !== 302) {
      console.error(await readAnswerText(response));
      throw new PasswordLoginError(response.status, 'Authorisation failed.');
    }
    const answer = (await readAnswerJson(response).catch(() => undefined)) as
      { jwt?: unknown } | undefined;
    // An answer without a token fails here rather than at every later request.
    if (typeof answer?.jwt !== 'string')
      throw new PasswordLoginError(response.status, 'no passwordToken');
    this.#token = `${passwordTokenMark}${answer.jwt}`;
  }

  async init(): Promise<void> {
    this.#loggingIn ??= this.passwordLogin(this.accountId, this.username, this.password).finally(
      () => {
        this.#loggingIn = undefined;
      },
    );
    await this.#loggingIn;
  }

  async acquireToken(): Promise<string> {
    if (this.#token === undefined) await this.init();
    if (this.#token === undefined) throw new Error('no passwordToken');
    return this.#token;
  }
}

function base64Bytes(text: string): Uint8Array<ArrayBuffer> {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

function bytesBase64(bytes: Uint8Array): string {
  let binary = '';
  for (const byte of bytes) binary += String.fromCharCode(byte);
  return btoa(binary);
}

// A key pair signed locally: the token is the id key and its HMAC-SHA-256
// signature under the secret key.
export class KeyPairTokenProvider implements TokenProvider {
  idKeyString: string;
  idKeyBytes: Uint8Array<ArrayBuffer>;
  secretKeyS: Uint8Array<ArrayBuffer>;
  secretKey: CryptoKey | undefined;
  hmacDigest: string | undefined;
  #token: string | undefined;

  constructor(idKey: string, secretKey: string) {
    this.idKeyString = idKey;
    this.idKeyBytes = base64Bytes(idKey);
    this.secretKeyS = base64Bytes(secretKey);
  }

  async init(): Promise<void> {
    this.secretKey = await crypto.subtle.importKey(
      'raw',
      this.secretKeyS,
      { name: 'HMAC', hash: 'SHA-256' },
      false,
      ['sign'],
    );
    const signature = await crypto.subtle.sign('HMAC', this.secretKey, this.idKeyBytes);
    this.hmacDigest = bytesBase64(new Uint8Array(signature));
    this.#token = `${this.idKeyString}:${this.hmacDigest}`;
  }

  async acquireToken(): Promise<string> {
    if (this.#token === undefined) await this.init();
    if (this.#token === undefined) throw new Error('Could not initialize token');
    return this.#token;
  }
}

// A token the service issued at sign-in.
export class BearerTokenProvider implements TokenProvider {
  #token: string;

  constructor(token: string) {
    this.#token = token;
  }

  async init(): Promise<void> {}

  async acquireToken(): Promise<string> {
    return this.#token;
  }
}
