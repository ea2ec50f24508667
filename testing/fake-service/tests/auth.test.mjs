import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { test } from 'node:test';
import { keyPairSignature } from '../src/tokens.mjs';
import { api, login, password, withService } from './helpers.mjs';

const vkErrorKeys = ['id', 'code', 'status', 'title', 'detail'];

test('the password exchange answers a token that the API accepts', () =>
  withService(async (service) => {
    const token = await login(service);
    const me = await (await api(service, token)('/me')).json();
    assert.equal(me.data.username, 'alice');
    assert.equal(me.data.org.account_id, service.state.org.account_id);
    // the same token without the "pwd:" prefix is accepted too
    assert.equal((await api(service, token.slice(4))('/me')).status, 200);
  }));

test('refusals of the password exchange and of the API carry the 401 error body', () =>
  withService(async (service) => {
    const cases = [
      [
        'wrong password',
        () =>
          fetch(`${service.origin}/v3/login3`, {
            method: 'POST',
            body: new URLSearchParams({
              accountid: service.state.org.account_id,
              username: 'alice',
              password: 'nope',
            }),
          }),
        'NotAuthorized',
      ],
      ['no token', () => api(service)('/me'), 'NotAuthorized'],
      [
        'a forged token',
        () => api(service, 'eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ4In0.c2ln')('/me'),
        'NotAuthorized',
      ],
      [
        'an expired token',
        () => api(service, service.tokens.sign({ sub: service.state.users[0].id }, -60))('/me'),
        'TokenExpired',
      ],
    ];
    for (const [name, request, code] of cases) {
      const response = await request();
      assert.equal(response.status, 401, name);
      const body = await response.json();
      assert.deepEqual(Object.keys(body), vkErrorKeys, name);
      assert.equal(body.code, code, name);
      assert.equal(body.status, '401', name);
      assert.match(body.id, /^[0-9a-f-]{36}$/, name);
    }
  }));

test('a key pair signed with HMAC-SHA-256 signs in', () =>
  withService(async (service) => {
    const { idKey, secretKey } = service.state.keyPairs[0];
    const good = `${idKey}:${keyPairSignature(idKey, secretKey)}`;
    assert.equal((await api(service, good)('/me')).status, 200);
    const bad = `${idKey}:${keyPairSignature(idKey, Buffer.from('other').toString('base64'))}`;
    assert.equal((await api(service, bad)('/me')).status, 401);
  }));

test('the browser sign-in posts the token and state back to the loopback listener', () =>
  withService(async (service) => {
    let received;
    const listener = createServer((req, res) => {
      let body = '';
      req.on('data', (c) => (body += c));
      req.on('end', () => {
        received = {
          method: req.method,
          length: req.headers['content-length'],
          fields: new URLSearchParams(body),
        };
        res.end('Sign-in received');
      });
    });
    await new Promise((resolve) => listener.listen(0, '127.0.0.1', resolve));
    const redirect = `http://localhost:${listener.address().port}`;
    try {
      const form = await fetch(
        `${service.origin}/login?redirect_uri=${encodeURIComponent(redirect)}&state=s-1`,
      );
      assert.match(await form.text(), /name="state" value="s-1"/);
      const page = await (
        await fetch(`${service.origin}/login`, {
          method: 'POST',
          body: new URLSearchParams({
            account_id: service.state.org.account_id,
            username: 'bob',
            password,
            redirect_uri: redirect,
            state: 's-1',
          }),
        })
      ).text();
      // what the page's script does: post its form to the redirect URI
      const action = /<form id="postback" method="post" action="([^"]+)"/.exec(page)[1];
      const fields = [...page.matchAll(/<input type="hidden" name="(\w+)" value="([^"]*)">/g)];
      await fetch(action.replaceAll('&amp;', '&'), {
        method: 'POST',
        headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
        body: new URLSearchParams(fields.map((m) => [m[1], m[2]])),
      });
      assert.equal(received.method, 'POST');
      assert.ok(Number(received.length) > 0);
      assert.equal(received.fields.get('state'), 's-1');
      const me = await (await api(service, received.fields.get('token'))('/me')).json();
      assert.equal(me.data.username, 'bob');
    } finally {
      listener.close();
    }
  }));

test('the sign-in page refuses redirects away from this computer and wrong passwords', () =>
  withService(async (service) => {
    for (const redirect of [
      'https://evil.example/cb',
      'http://user@localhost:1/',
      'file:///tmp/x',
      '',
    ]) {
      const get = await fetch(
        `${service.origin}/login?redirect_uri=${encodeURIComponent(redirect)}&state=x`,
      );
      assert.equal(get.status, 400, redirect);
    }
    const page = await (
      await fetch(`${service.origin}/login`, {
        method: 'POST',
        body: new URLSearchParams({
          account_id: service.state.org.account_id,
          username: 'alice',
          password: 'wrong',
          redirect_uri: 'http://127.0.0.1:9/',
          state: 'x',
        }),
      })
    ).text();
    assert.match(page, /role="alert"/);
    assert.doesNotMatch(page, /name="token"/);
  }));

test('the ID-token exchange answers a service token for a known account only', () =>
  withService(async (service) => {
    const { id_token } = await (
      await fetch(`${service.origin}/testing/ms-id-token?username=chen`)
    ).json();
    const exchange = (idToken) =>
      fetch(`${service.origin}/v5/auth/client/callback`, {
        method: 'POST',
        headers: { 'content-type': 'application/x-www-form-urlencoded' },
        body: new URLSearchParams({ id_token: idToken, state: '{}' }),
      });
    const good = await exchange(id_token);
    assert.equal(good.status, 200);
    const { jwt } = await good.json();
    assert.equal((await (await api(service, jwt)('/me')).json()).data.username, 'chen');
    // a service token is not an ID token
    assert.equal((await exchange(jwt)).status, 401);
    assert.equal((await exchange('')).status, 401);
  }));

test('the sign-in page writes the request values as text, never as markup', () =>
  withService(async (service) => {
    const state = '"><script>alert(1)</script>';
    const redirect = 'http://127.0.0.1:9/?a="b"&c=<d>';
    const page = await (
      await fetch(
        `${service.origin}/login?redirect_uri=${encodeURIComponent(redirect)}&state=${encodeURIComponent(state)}`,
      )
    ).text();
    assert.doesNotMatch(page, /<script>alert/);
    assert.match(page, /value="&quot;&gt;&lt;script&gt;alert\(1\)&lt;\/script&gt;"/);
    assert.match(page, /value="http:\/\/127\.0\.0\.1:9\/\?a=&quot;b&quot;&amp;c=&lt;d&gt;"/);
  }));
