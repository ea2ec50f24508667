// Service tokens: HS256 JWTs under a key made at start-up, and the key-pair
// tokens (id key and its HMAC-SHA-256 under the secret key).
import { createHmac, randomBytes, timingSafeEqual } from 'node:crypto';

const base64url = (buffer) => Buffer.from(buffer).toString('base64url');

export class TokenIssuer {
  #key = randomBytes(32);

  constructor({ issuer = 'vaskor-fake-service', lifetimeSeconds = 12 * 3600 } = {}) {
    this.issuer = issuer;
    this.lifetimeSeconds = lifetimeSeconds;
  }

  sign(claims, lifetimeSeconds = this.lifetimeSeconds) {
    const now = Math.floor(Date.now() / 1000);
    const header = base64url(JSON.stringify({ alg: 'HS256', typ: 'JWT' }));
    const payload = base64url(
      JSON.stringify({ iss: this.issuer, iat: now, exp: now + lifetimeSeconds, ...claims }),
    );
    const signature = base64url(
      createHmac('sha256', this.#key).update(`${header}.${payload}`).digest(),
    );
    return `${header}.${payload}.${signature}`;
  }

  // The claims of a token this issuer signed: {claims} or {error: 'invalid'|'expired'}.
  verify(token) {
    const parts = typeof token === 'string' ? token.split('.') : [];
    if (parts.length !== 3) return { error: 'invalid' };
    const expected = createHmac('sha256', this.#key).update(`${parts[0]}.${parts[1]}`).digest();
    const given = Buffer.from(parts[2], 'base64url');
    if (given.length !== expected.length || !timingSafeEqual(given, expected))
      return { error: 'invalid' };
    let claims;
    try {
      claims = JSON.parse(Buffer.from(parts[1], 'base64url').toString('utf8'));
    } catch {
      return { error: 'invalid' };
    }
    if (typeof claims.exp === 'number' && claims.exp * 1000 < Date.now())
      return { error: 'expired' };
    return { claims };
  }
}

// A key pair's token is "<id key>:<Base64 HMAC-SHA-256 of the id key's bytes>".
export function keyPairSignature(idKey, secretKey) {
  return createHmac('sha256', Buffer.from(secretKey, 'base64'))
    .update(Buffer.from(idKey, 'base64'))
    .digest('base64');
}

export function checkKeyPairToken(token, keyPairs) {
  const colon = token.lastIndexOf(':');
  if (colon <= 0) return undefined;
  const idKey = token.slice(0, colon);
  const pair = keyPairs.find((p) => p.idKey === idKey);
  if (!pair) return undefined;
  const expected = Buffer.from(keyPairSignature(pair.idKey, pair.secretKey));
  const given = Buffer.from(token.slice(colon + 1));
  return given.length === expected.length && timingSafeEqual(given, expected) ? pair : undefined;
}
