import { rm } from 'node:fs/promises';
import { createServer } from 'node:http';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  startFakeService,
  type RunningFakeService,
} from '../../../testing/fake-service/src/service.mjs';
import { buildPage, launchChromium, serveStatic, type Browser, type StaticSite } from './browser';
import { signInInBrowser } from './signInBrowser';

const password = 'e2e-password';

interface Seen {
  method: string;
  path: string;
  bearer: string | undefined;
  origin: string | undefined;
}

let service: RunningFakeService;
let site: StaticSite;
let browser: Browser;
let outDir: string;
const seen: Seen[] = [];

beforeAll(async () => {
  service = await startFakeService({
    password,
    onRequest: (req, url) =>
      seen.push({
        method: req.method ?? '',
        path: url.pathname + url.search,
        bearer: req.headers.authorization?.split(' ')[1]?.slice(0, 4),
        origin: req.headers.origin,
      }),
  });
  outDir = await buildPage(join(import.meta.dirname, 'page'), service.origin);
  site = await serveStatic(outDir);
  browser = await launchChromium();
});

afterAll(async () => {
  await browser?.close();
  await site?.close();
  await service?.close();
  if (outDir) await rm(outDir, { recursive: true, force: true });
});

async function openPage(): Promise<Page> {
  const page = await browser.context.newPage();
  await page.goto(`${site.origin}/index.html`);
  await page.waitForFunction(() => document.getElementById('status')?.textContent === 'ready');
  return page;
}

function storedRunIds(page: Page, dbKey: string): Promise<string[]> {
  return page.evaluate(
    (name) =>
      new Promise<string[]>((resolve, reject) => {
        const request = indexedDB.open(name);
        request.onerror = () => reject(request.error);
        request.onsuccess = () => {
          const db = request.result;
          const all = db.transaction('runs').objectStore('runs').getAll();
          all.onsuccess = () => {
            db.close();
            resolve((all.result as { run_id: string }[]).map((row) => row.run_id).sort());
          };
        };
      }),
    dbKey,
  );
}

describe('the front-end core in Chromium against the fake service', () => {
  it('signs in with a password credential, pages through the runs and stores them in the account database', async () => {
    const page = await openPage();
    seen.length = 0;
    const { account_id } = service.state.org;
    const result = await page.evaluate(
      ([acct, pwd]) =>
        (
          window as unknown as {
            signInAndSync: (a: string, u: string, p: string) => Promise<unknown>;
          }
        ).signInAndSync(acct, 'alice', pwd),
      [account_id, password],
    );
    const orgRuns = service.state.runs
      .filter((r) => r.account_id === account_id)
      .map((r) => r.run_id)
      .sort();
    expect(result).toEqual({
      credentialId: `password.${account_id}.alice`,
      dbKey: `vaskor.${account_id}`,
      runs: orgRuns.length,
      projects: service.state.projects.length,
    });
    expect(await storedRunIds(page, `vaskor.${account_id}`)).toEqual(orgRuns);

    // one password exchange, then every API request with its token, from the page's origin
    const requests = seen.filter((r) => r.method !== 'OPTIONS');
    expect(requests.filter((r) => r.path === '/v3/login3')).toHaveLength(1);
    const api = requests.filter((r) => r.path.startsWith('/v5/'));
    expect(api.every((r) => r.bearer === 'pwd:' && r.origin === site.origin)).toBe(true);
    const runPages = api
      .filter((r) => r.path.startsWith(`/v5/orgs/${account_id}/runs`))
      .map((r) => r.path);
    expect(runPages).toEqual([
      `/v5/orgs/${account_id}/runs?limit=20`,
      `/v5/orgs/${account_id}/runs?limit=20&cursor=20`,
      `/v5/orgs/${account_id}/runs?limit=20&cursor=40`,
    ]);

    const saved = await page.evaluate(() =>
      JSON.parse(localStorage.getItem('VaskorCredentials') ?? '{}'),
    );
    expect(Object.keys(saved)).toEqual([`password.${account_id}.alice`]);
    await page.close();
  });

  it.each([
    ['a wrong password', 'alice', 'not-the-password', 'Authorisation failed.'],
    ['an unknown user', 'mallory', password, 'Authorisation failed.'],
  ])('refuses %s at the password exchange', async (_, username, pwd, message) => {
    const page = await openPage();
    const { account_id } = service.state.org;
    const failure = await page.evaluate(
      ([acct, user, p]) =>
        (
          window as unknown as {
            signInAndSync: (a: string, u: string, p: string) => Promise<unknown>;
          }
        )
          .signInAndSync(acct, user, p)
          .then(
            () => 'signed in',
            (error: Error) => error.message,
          ),
      [account_id, username, pwd],
    );
    expect(failure).toBe(message);
    await page.close();
  });
});

describe('the service sign-in page in Chromium', () => {
  it('posts the token and the state back to a loopback listener as a form with a length', async () => {
    const received: { method?: string; length?: string; type?: string; body?: string }[] = [];
    // Answers like the program's listener: a POST with a declared length is the callback.
    const listener = createServer((req, res) => {
      let body = '';
      req.on('data', (chunk) => (body += chunk));
      req.on('end', () => {
        if (req.headers['content-length'] === undefined) {
          res.writeHead(404).end('Not Found');
          return;
        }
        received.push({
          method: req.method,
          length: req.headers['content-length'],
          type: req.headers['content-type'],
          body,
        });
        res
          .writeHead(200, { 'Content-Type': 'text/html' })
          .end('<title>done</title><p>Sign-in received</p>');
      });
    });
    await new Promise<void>((resolve) => listener.listen(0, '127.0.0.1', resolve));
    const port = (listener.address() as { port: number }).port;
    try {
      const redirect = `http://localhost:${port}`;
      const url = `${service.origin}/login?redirect_uri=${encodeURIComponent(redirect)}&state=Ab-._~9`;
      const page = await signInInBrowser(browser.context, url, {
        accountId: service.state.org.account_id,
        username: 'bob',
        password,
      });
      expect(page).toContain('Sign-in received');
      expect(received).toHaveLength(1);
      expect(received[0]).toMatchObject({
        method: 'POST',
        type: 'application/x-www-form-urlencoded',
      });
      expect(Number(received[0].length)).toBe(received[0].body!.length);
      const fields = new URLSearchParams(received[0].body);
      expect(fields.get('state')).toBe('Ab-._~9');
      const me = await fetch(`${service.origin}/v5/me`, {
        headers: { Authorization: `Bearer ${fields.get('token')}` },
      });
      expect(((await me.json()) as { data: { username: string } }).data.username).toBe('bob');
    } finally {
      listener.close();
    }
  });
});
