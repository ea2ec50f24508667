// The service's browser sign-in page. After a good sign-in the browser posts
// the token and the state back to the program's loopback redirect URI.
import { escapeHtml } from './http.mjs';

const style = `
  body { font-family: system-ui, sans-serif; background: #f4f6f8; color: #1d2329; display: grid; place-items: center; min-height: 100vh; margin: 0; }
  main { background: #fff; border-radius: 12px; box-shadow: 0 4px 20px rgba(0,0,0,.08); padding: 2rem; width: 22rem; }
  label { display: block; margin: .75rem 0 .25rem; }
  input[type=text], input[type=password] { width: 100%; box-sizing: border-box; padding: .5rem; }
  button { margin-top: 1.25rem; width: 100%; padding: .6rem; }
  .error { color: #b3261e; }`;

function page(title, body) {
  return `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<title>${escapeHtml(title)}</title><link rel="icon" href="data:,"><style>${style}</style></head>
<body><main>${body}</main></body></html>`;
}

export function loginForm({ redirectUri, state, error, accountId = '', username = '' }) {
  return page(
    'Vaskor – Sign in',
    `<h1>Sign in to Vaskor</h1>
${error ? `<p class="error" role="alert">${escapeHtml(error)}</p>` : ''}
<form method="post" action="/login">
  <input type="hidden" name="redirect_uri" value="${escapeHtml(redirectUri)}">
  <input type="hidden" name="state" value="${escapeHtml(state)}">
  <label for="account_id">Account id</label>
  <input type="text" id="account_id" name="account_id" inputmode="numeric" value="${escapeHtml(accountId)}" required>
  <label for="username">User name</label>
  <input type="text" id="username" name="username" value="${escapeHtml(username)}" required>
  <label for="password">Password</label>
  <input type="password" id="password" name="password" required>
  <button type="submit">Sign in</button>
</form>`,
  );
}

// Posts the token to the loopback listener as soon as the page loads.
export function postBackPage({ redirectUri, state, token }) {
  return page(
    'Vaskor – Signing in',
    `<p>Signing you in to the Vaskor client…</p>
<form id="postback" method="post" action="${escapeHtml(redirectUri)}" enctype="application/x-www-form-urlencoded">
  <input type="hidden" name="token" value="${escapeHtml(token)}">
  <input type="hidden" name="state" value="${escapeHtml(state)}">
  <noscript><button type="submit">Continue</button></noscript>
</form>
<script>document.getElementById('postback').submit();</script>`,
  );
}

export function errorPage(message) {
  return page(
    'Vaskor – Sign in',
    `<h1>Sign in to Vaskor</h1><p class="error" role="alert">${escapeHtml(message)}</p>`,
  );
}

// Only the program's own listener on this computer may receive a token.
export function isLoopbackRedirect(uri) {
  let url;
  try {
    url = new URL(uri);
  } catch {
    return false;
  }
  return (
    url.protocol === 'http:' &&
    (url.hostname === 'localhost' || url.hostname === '127.0.0.1') &&
    url.username === '' &&
    url.password === ''
  );
}
