import assert from 'node:assert/strict';
import { request } from 'node:https';
import { test } from 'node:test';
import { AUTHORIZE_PATH, startIdentityPlatform } from '../src/identity.mjs';
import { api, withService } from './helpers.mjs';

// An HTTPS request that trusts only the identity platform's own certificate.
function call(identity, method, path, form) {
  const body = form ? new URLSearchParams(form).toString() : undefined;
  return new Promise((resolve, reject) => {
    const req = request(
      `${identity.origin}${path}`,
      {
        method,
        ca: identity.cert,
        headers: body
          ? {
              'Content-Type': 'application/x-www-form-urlencoded',
              'Content-Length': Buffer.byteLength(body),
            }
          : {},
      },
      (res) => {
        const chunks = [];
        res.on('data', (c) => chunks.push(c));
        res.on('end', () =>
          resolve({ status: res.statusCode, text: Buffer.concat(chunks).toString('utf8') }),
        );
      },
    );
    req.on('error', reject);
    req.end(body);
  });
}

const unescape = (text) =>
  text
    .replaceAll('&quot;', '"')
    .replaceAll('&#39;', "'")
    .replaceAll('&lt;', '<')
    .replaceAll('&gt;', '>')
    .replaceAll('&amp;', '&');

// The form of a page: its action and hidden fields.
function formOf(html) {
  const action = /<form[^>]*action="([^"]*)"/.exec(html)?.[1];
  const fields = {};
  for (const [, name, value] of html.matchAll(
    /<input type="hidden" name="([^"]*)" value="([^"]*)">/g,
  ))
    fields[unescape(name)] = unescape(value);
  return { action: action && unescape(action), fields };
}

const redirectUri = 'http://localhost:49152';
const authorisation = {
  client_id: '11111111-2222-3333-4444-555555555555',
  response_mode: 'form_post',
  response_type: 'id_token',
  redirect_uri: redirectUri,
  code_challenge: 'E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM',
  code_challenge_method: 'S256',
  scope: 'openid profile email offline_access User.Read',
  nonce: '6130',
  prompt: 'select_account',
  state: 'Zx-3_.~abc',
};

async function withIdentity(run) {
  return withService(async (service) => {
    const identity = await startIdentityPlatform({ service });
    try {
      return await run(service, identity);
    } finally {
      await identity.close();
    }
  });
}

test('the authorisation page signs a picked user in through the ID-token exchange', () =>
  withIdentity(async (service, identity) => {
    const picker = await call(
      identity,
      'GET',
      `${AUTHORIZE_PATH}?${new URLSearchParams(authorisation)}`,
    );
    assert.equal(picker.status, 200);
    const choice = formOf(picker.text);
    assert.equal(choice.action, AUTHORIZE_PATH);
    assert.deepEqual(choice.fields, authorisation);
    assert.match(picker.text, /name="username" value="bob"/);

    const posted = await call(identity, 'POST', AUTHORIZE_PATH, {
      ...choice.fields,
      username: 'bob',
    });
    assert.equal(posted.status, 200);
    const postBack = formOf(posted.text);
    assert.equal(postBack.action, redirectUri);
    assert.deepEqual(Object.keys(postBack.fields).sort(), ['id_token', 'state']);
    assert.equal(postBack.fields.state, authorisation.state);
    const claims = JSON.parse(
      Buffer.from(postBack.fields.id_token.split('.')[1], 'base64url').toString(),
    );
    assert.equal(claims.aud, authorisation.client_id);
    assert.equal(claims.nonce, authorisation.nonce);

    const exchange = await fetch(`${service.origin}/v5/auth/client/callback`, {
      method: 'POST',
      headers: { 'content-type': 'application/x-www-form-urlencoded' },
      body: new URLSearchParams({ id_token: postBack.fields.id_token, state: '{}' }),
    });
    assert.equal(exchange.status, 200);
    const { jwt } = await exchange.json();
    const me = await (await api(service, jwt)('/me')).json();
    assert.equal(me.data.username, 'bob');
  }));

test('refused authorisation requests never post a token', () =>
  withIdentity(async (service, identity) => {
    const cases = [
      ['redirect off this computer', { redirect_uri: 'https://evil.example/cb' }, 'page 400'],
      ['query response mode', { response_mode: 'query' }, 'invalid_request'],
      ['code flow', { response_type: 'code' }, 'invalid_request'],
      ['no nonce', { nonce: '' }, 'invalid_request'],
      ['no openid scope', { scope: 'profile' }, 'invalid_request'],
    ];
    for (const [name, change, outcome] of cases) {
      const query = new URLSearchParams({ ...authorisation, ...change });
      const answer = await call(identity, 'GET', `${AUTHORIZE_PATH}?${query}`);
      if (outcome === 'page 400') {
        assert.equal(answer.status, 400, name);
        assert.doesNotMatch(answer.text, /<form/, name);
        continue;
      }
      const { action, fields } = formOf(answer.text);
      assert.equal(action, redirectUri, name);
      assert.equal(fields.error, outcome, name);
      assert.equal(fields.state, authorisation.state, name);
      assert.equal(fields.id_token, undefined, name);
    }
    const cancelled = formOf(
      (await call(identity, 'POST', AUTHORIZE_PATH, { ...authorisation, cancel: '1' })).text,
    );
    assert.deepEqual(
      [cancelled.fields.error, cancelled.fields.state, cancelled.fields.id_token],
      ['access_denied', authorisation.state, undefined],
    );
    // a user of another organisation is not offered and cannot be picked
    const stranger = await call(identity, 'POST', AUTHORIZE_PATH, {
      ...authorisation,
      username: 'olga',
    });
    assert.equal(formOf(stranger.text).action, AUTHORIZE_PATH);
    assert.doesNotMatch(stranger.text, /name="id_token"/);
    assert.equal((await call(identity, 'GET', '/common/oauth2/v2.0/token')).status, 404);
  }));
