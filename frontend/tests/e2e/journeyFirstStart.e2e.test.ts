// A first start of the program: in the real program under Xvfb, driven
// through WebKitWebDriver, against the fake service and its stand-in of the
// Microsoft identity platform. From a fresh data folder the classic page
// asks for an account; the user signs in with user name and password on the
// service's page, opens that account, adds a second account with the
// Microsoft sign-in, and switches between the two. The system browser is
// headless Chromium started by a stand-in of xdg-open (systemBrowser.ts), so
// each sign-in really posts back to the program's loopback listener. Screenshots go to test-artifacts/journey-1-*.png.
// Runs when VASKOR_E2E_PROGRAM names a program built for
// http://127.0.0.1:$VASKOR_E2E_SERVICE_PORT with its Microsoft sign-in host
// at 127.0.0.1:$VASKOR_E2E_IDENTITY_PORT (scripts/test.d/60-pages-e2e.sh).
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  startFakeService,
  type RunningFakeService,
} from '../../../testing/fake-service/src/service.mjs';
import {
  AUTHORIZE_PATH,
  startIdentityPlatform,
  type RunningIdentityPlatform,
} from '../../../testing/fake-service/src/identity.mjs';
import {
  e2eIdentityPort,
  e2eProgram,
  e2eServicePort,
  programOrigin as page,
  startProgramSession,
  type ProgramSession,
} from './programSession';
import { installSystemBrowser, type SystemBrowser } from './systemBrowser';

const password = 'first-start-password';

// The user a bearer token names, read from its claims.
function tokenUser(authorization: string | undefined): string | undefined {
  const token = authorization?.replace(/^Bearer (pwd:)?/, '');
  const payload = token?.split('.')[1];
  if (!payload) return undefined;
  try {
    return (JSON.parse(Buffer.from(payload, 'base64url').toString('utf8')) as { username?: string })
      .username;
  } catch {
    return undefined;
  }
}

describe.runIf(e2eProgram)('journey: the first start', () => {
  let service: RunningFakeService;
  let identity: RunningIdentityPlatform;
  let program: ProgramSession;
  let work: string;
  let browser: SystemBrowser;
  // Every request with the user its token names.
  const requests: { method: string; path: string; user: string | undefined }[] = [];

  const run = <T>(script: string, ...args: unknown[]) => program.run<T>(script, ...args);

  beforeAll(async () => {
    service = await startFakeService({
      port: e2eServicePort,
      password,
      onRequest: (req, url) =>
        requests.push({
          method: req.method ?? '',
          path: url.pathname,
          user: tokenUser(req.headers.authorization),
        }),
    });
    identity = await startIdentityPlatform({ service, port: e2eIdentityPort });
    work = await mkdtemp(join(tmpdir(), 'vaskor-e2e-journey-first-start-'));
    browser = await installSystemBrowser(work, identity.spkiHash, () => program.log.join(''));
    program = await startProgramSession({
      name: 'journey-first-start',
      env: { PATH: browser.path },
    });
    await program.untilEqual('the first page', 'return document.readyState', 'complete');
  });

  afterAll(async () => {
    await program?.close();
    await browser?.close();
    await identity?.close();
    await service?.close();
    if (work) await rm(work, { recursive: true, force: true });
  });

  const inBrowser = (prefix: string, act: (page: Page) => Promise<void>) =>
    browser.inBrowser(prefix, act);

  const dialogTitles = () =>
    `return [...document.querySelectorAll('[role="dialog"] h2')].map((h) => h.textContent);`;

  const clickText = (selector: string, text: string) =>
    run(
      `[...document.querySelectorAll(arguments[0])].find((e) => e.textContent === arguments[1]).click();`,
      selector,
      text,
    );

  const rowId = (username: string) => {
    const user = service.state.users.find((u) => u.username === username)!;
    return `cred-selection-button-vaskor.${user.account_id}.${user.id}`;
  };

  // The account rows of the chooser: the element id and the two lines.
  const chooserRows = () =>
    `return [...document.querySelectorAll('#account-list .cred-selection-button')]
       .map((row) => [row.id, ...[...row.children].map((line) => line.textContent)]);`;

  // Waits until the classic page works for `username`: its information pane
  // asks the service for the organisation's logos with that user's token.
  async function sessionOf(username: string, since: number) {
    await program.untilEqual(
      `the classic page on ${username}'s account`,
      `return document.querySelectorAll('#model-list li').length > 0 &&
              !document.querySelector('[role="dialog"]');`,
      true,
    );
    for (let i = 0; i < 600; i++) {
      const asked = requests
        .slice(since)
        .filter((r) => r.method === 'GET' && r.path === '/v5/me/logos');
      if (asked.length > 0) {
        expect(asked.map((r) => r.user)).toEqual(asked.map(() => username));
        return;
      }
      await new Promise((r) => setTimeout(r, 100));
    }
    throw new Error(`no request for the logos as ${username}`);
  }

  it('signs in with a password, adds a Microsoft account and switches between the two', async () => {
    const acct = service.state.org.account_id;
    // The first start: the account chooser with no account, and on it the
    // dialog to add one.
    expect(await program.driver.session.url()).toBe(`${page}/index.html`);
    await program.untilEqual('the chooser and the sign-in dialog', dialogTitles(), [
      'Select an account:',
      'Add another account',
    ]);
    expect(await run<unknown[]>(chooserRows())).toEqual([]);
    expect(
      await run<string>(`return document.querySelectorAll('[role="dialog"]')[1].innerText;`),
    ).toContain(
      "Sign in with your Microsoft account, or with your Vaskor username and password. Either way you'll sign in in your browser.",
    );
    await program.screenshot('journey-1-first-start.png');

    // The password sign-in on the service's page in the browser.
    await clickText('[role="dialog"] button', 'Sign in with username and password');
    await program.untilEqual(
      'the sign-in waiting for the browser',
      `return document.body.innerText.includes('Continue signing in in your browser…');`,
      true,
    );
    await program.screenshot('journey-1-signing-in.png');
    const passwordSignIn = await inBrowser(`${service.origin}/login?`, async (p) => {
      await p.fill('#account_id', acct);
      await p.fill('#username', 'alice');
      await p.fill('#password', password);
      await p.click('button[type=submit]');
    });
    expect(passwordSignIn.url).toMatch(
      new RegExp(
        `^${service.origin}/login\\?redirect_uri=http%3A%2F%2Flocalhost%3A\\d+&state=[A-Za-z0-9._~-]{43}$`,
      ),
    );
    expect(passwordSignIn.answer).toContain('Sign-in received');
    expect(passwordSignIn.answer).toContain(
      'You can close this tab and return to the Vaskor client.',
    );
    await program.untilEqual('the chooser with the new account', chooserRows(), [
      [rowId('alice'), 'Alice Harrow', 'Harrow & Brandt Fire Engineering'],
    ]);
    await program.untilEqual('the sign-in dialog closed', dialogTitles(), ['Select an account:']);
    const stored = JSON.parse(
      await run<string>(`return localStorage.getItem('VaskorCredentials');`),
    ) as Record<string, { type: string; account_id: string; token: string }>;
    expect(Object.keys(stored)).toEqual([rowId('alice').replace('cred-selection-button-', '')]);
    const aliceCredential = Object.values(stored)[0];
    expect(aliceCredential).toMatchObject({ type: 'vaskor', account_id: acct });
    expect(tokenUser(`Bearer ${aliceCredential.token}`)).toBe('alice');
    await program.screenshot('journey-1-signed-in.png');

    // Opening the account.
    let mark = requests.length;
    await run(`document.getElementById(arguments[0]).click();`, rowId('alice'));
    await sessionOf('alice', mark);
    expect(await run<string>('return document.title;')).toMatch(/^Vaskor Client v\d+\.\d+\.\d+$/);
    await program.screenshot('journey-1-classic-alice.png');

    // A second account through the Microsoft sign-in.
    await clickText('#info-pane button', 'Switch User');
    await program.untilEqual('the chooser', dialogTitles(), ['Select an account:']);
    await clickText('[role="dialog"] button', 'Add another Account');
    await program.untilEqual('the sign-in dialog', dialogTitles(), [
      'Select an account:',
      'Add another account',
    ]);
    await run(`document.getElementById('cred-selection-button-mslogin').click();`);
    const microsoftSignIn = await inBrowser(`${identity.origin}${AUTHORIZE_PATH}?`, (p) =>
      p.click('button[value="bob"]'),
    );
    const request = new URL(microsoftSignIn.url).searchParams;
    expect(request.get('redirect_uri')).toMatch(/^http:\/\/localhost:\d+$/);
    expect(request.get('prompt')).toBe('select_account');
    expect(microsoftSignIn.answer).toContain('Sign-in received');
    await program.untilEqual('the chooser with both accounts', chooserRows(), [
      [rowId('alice'), 'Alice Harrow', 'Harrow & Brandt Fire Engineering'],
      [rowId('bob'), 'Bob Brandt', 'Harrow & Brandt Fire Engineering'],
    ]);
    await program.untilEqual('the sign-in dialog closed', dialogTitles(), ['Select an account:']);
    await program.screenshot('journey-1-two-accounts.png');

    // Switching accounts: to the new one, and back.
    mark = requests.length;
    await run(`document.getElementById(arguments[0]).click();`, rowId('bob'));
    await sessionOf('bob', mark);
    await program.screenshot('journey-1-classic-bob.png');
    await clickText('#info-pane button', 'Switch User');
    await program.untilEqual('the chooser', dialogTitles(), ['Select an account:']);
    mark = requests.length;
    await run(`document.getElementById(arguments[0]).click();`, rowId('alice'));
    await sessionOf('alice', mark);
    expect(
      Object.keys(
        JSON.parse(
          await run<string>(`return localStorage.getItem('VaskorCredentials');`),
        ) as object,
      ),
    ).toEqual([rowId('alice'), rowId('bob')].map((id) => id.replace('cred-selection-button-', '')));
  });
});
