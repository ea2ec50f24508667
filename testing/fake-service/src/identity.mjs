// A stand-in for the Microsoft identity platform's authorisation endpoint
// (version 2.0, "common" tenant, response_mode form_post): an account picker
// whose choice posts an ID token and the request's state back to the
// program's loopback redirect URI. The service's ID-token exchange accepts
// the tokens it mints. It is served over TLS with a throwaway certificate
// made by openssl when it starts; no key is ever kept.
import { execFileSync } from 'node:child_process';
import { X509Certificate, createHash } from 'node:crypto';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:https';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { escapeHtml, readForm, sendHtml } from './http.mjs';
import { isLoopbackRedirect } from './loginPage.mjs';

export const AUTHORIZE_PATH = '/common/oauth2/v2.0/authorize';

// The request fields that the account picker carries over to its post.
const REQUEST_FIELDS = [
  'client_id',
  'response_mode',
  'response_type',
  'redirect_uri',
  'code_challenge',
  'code_challenge_method',
  'scope',
  'nonce',
  'prompt',
  'state',
];

// The ID token of a seeded user as the identity platform would issue it to
// the application `clientId` for the request's `nonce`.
export function microsoftIdToken(tokens, user, { clientId, nonce } = {}) {
  return tokens.sign(
    {
      ms: true,
      sub: `ms-${user.id}`,
      email: user.email,
      preferred_username: user.email,
      ...(clientId ? { aud: clientId } : {}),
      ...(nonce ? { nonce } : {}),
    },
    600,
  );
}

// A key and self-signed certificate for 127.0.0.1 and localhost, made with
// openssl in a temporary folder that is removed at once. `spkiHash` is the
// Base64 SHA-256 of the public key, as Chromium's
// --ignore-certificate-errors-spki-list takes it.
export function makeCertificate() {
  const dir = mkdtempSync(join(tmpdir(), 'vaskor-identity-'));
  try {
    const keyFile = join(dir, 'key.pem');
    const certFile = join(dir, 'cert.pem');
    execFileSync(
      'openssl',
      [
        'req',
        '-x509',
        '-newkey',
        'ec',
        '-pkeyopt',
        'ec_paramgen_curve:prime256v1',
        '-nodes',
        '-keyout',
        keyFile,
        '-out',
        certFile,
        '-days',
        '2',
        '-subj',
        '/CN=127.0.0.1',
        '-addext',
        'subjectAltName=IP:127.0.0.1,DNS:localhost',
      ],
      { stdio: ['ignore', 'ignore', 'pipe'] },
    );
    const key = readFileSync(keyFile, 'utf8');
    const cert = readFileSync(certFile, 'utf8');
    const spki = new X509Certificate(cert).publicKey.export({ type: 'spki', format: 'der' });
    return { key, cert, spkiHash: createHash('sha256').update(spki).digest('base64') };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

function page(title, body) {
  return `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<title>${escapeHtml(title)}</title><link rel="icon" href="data:,">
<style>
  body { font-family: system-ui, sans-serif; background: #f2f2f2; color: #1b1b1b; display: grid; place-items: center; min-height: 100vh; margin: 0; }
  main { background: #fff; box-shadow: 0 2px 6px rgba(0,0,0,.2); padding: 2.5rem; width: 22rem; }
  button { display: block; width: 100%; margin-top: .5rem; padding: .6rem; text-align: left; }
  .error { color: #a80000; }
</style></head>
<body><main>${body}</main></body></html>`;
}

const hidden = (fields) =>
  Object.entries(fields)
    .map(
      ([name, value]) =>
        `<input type="hidden" name="${escapeHtml(name)}" value="${escapeHtml(value)}">`,
    )
    .join('\n');

// Posts `fields` to the redirect URI as soon as the page loads.
function formPostPage(redirectUri, fields) {
  return page(
    'Working…',
    `<p>Signing you in…</p>
<form id="postback" method="post" action="${escapeHtml(redirectUri)}" enctype="application/x-www-form-urlencoded">
${hidden(fields)}
<noscript><button type="submit">Continue</button></noscript>
</form>
<script>document.getElementById('postback').submit();</script>`,
  );
}

function accountPicker(request, users) {
  const carried = Object.fromEntries(REQUEST_FIELDS.map((f) => [f, request.get(f) ?? '']));
  return page(
    'Sign in to your account',
    `<h1>Pick an account</h1>
<form method="post" action="${AUTHORIZE_PATH}">
${hidden(carried)}
${users
  .map(
    (u) =>
      `<button type="submit" name="username" value="${escapeHtml(u.username)}">${escapeHtml(u.email)}</button>`,
  )
  .join('\n')}
<button type="submit" name="cancel" value="1">Cancel</button>
</form>`,
  );
}

// What is wrong with an authorisation request, or undefined.
function requestProblem(request) {
  if (!request.get('client_id')) return 'The request has no client_id.';
  if (request.get('response_type') !== 'id_token') return 'The response_type must be id_token.';
  if (request.get('response_mode') !== 'form_post') return 'The response_mode must be form_post.';
  if (!(request.get('scope') ?? '').split(' ').includes('openid'))
    return 'The scope must include openid.';
  if (!request.get('nonce')) return 'An ID token request needs a nonce.';
  return undefined;
}

// Answers the authorisation endpoint: GET shows the account picker, POST
// (the picker's choice) posts the ID token, or an error, back to the
// redirect URI with the request's state.
export function createIdentityHandler({ tokens, users, log = () => {} }) {
  return async function handle(req, res) {
    const url = new URL(req.url, 'https://127.0.0.1');
    if (url.pathname !== AUTHORIZE_PATH || (req.method !== 'GET' && req.method !== 'POST'))
      return sendHtml(res, 404, page('Not found', '<p class="error">No such page.</p>'));
    const request = req.method === 'POST' ? await readForm(req) : url.searchParams;
    const redirectUri = request.get('redirect_uri') ?? '';
    if (!isLoopbackRedirect(redirectUri)) {
      return sendHtml(
        res,
        400,
        page(
          'Sign in to your account',
          '<p class="error" role="alert">The redirect URI of the request is not registered for this application.</p>',
        ),
      );
    }
    const state = request.get('state') ?? '';
    const reply = (fields) =>
      sendHtml(res, 200, formPostPage(redirectUri, { ...fields, ...(state ? { state } : {}) }));
    const problem = requestProblem(request);
    if (problem) return reply({ error: 'invalid_request', error_description: problem });
    if (req.method === 'GET') return sendHtml(res, 200, accountPicker(request, users()));
    if (request.get('cancel'))
      return reply({ error: 'access_denied', error_description: 'The user cancelled.' });
    const user = users().find((u) => u.username === request.get('username'));
    if (!user) return sendHtml(res, 200, accountPicker(request, users()));
    log(`Microsoft sign-in of ${user.username}`);
    return reply({
      id_token: microsoftIdToken(tokens, user, {
        clientId: request.get('client_id'),
        nonce: request.get('nonce'),
      }),
    });
  };
}

// Serves the authorisation endpoint over TLS on 127.0.0.1 for the running
// fake `service` (port 0 lets the system choose). Answers
// {port, host, origin, spkiHash, cert, close()}; `host` is the value of the
// program's Microsoft sign-in host setting.
export function startIdentityPlatform({ service, port = 0, log }) {
  const { key, cert, spkiHash } = makeCertificate();
  const handle = createIdentityHandler({
    tokens: service.tokens,
    users: () => service.state.users.filter((u) => u.account_id === service.state.org.account_id),
    log,
  });
  const server = createServer({ key, cert }, (req, res) => {
    handle(req, res).catch((error) => {
      if (!res.headersSent) sendHtml(res, 500, page('Error', escapeHtml(String(error))));
      else res.destroy();
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      const bound = server.address().port;
      resolve({
        port: bound,
        host: `127.0.0.1:${bound}`,
        origin: `https://127.0.0.1:${bound}`,
        spkiHash,
        cert,
        close: () =>
          new Promise((done) => {
            server.close(() => done());
            server.closeAllConnections();
          }),
      });
    });
  });
}
