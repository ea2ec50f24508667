// A browser sign-in left unfinished, in the real program under Xvfb, driven
// with real X input (xdotool) against the fake service and its stand-in of
// the Microsoft identity platform: the classic "Sign in with username and
// password" and the console's "Sign in with Microsoft" are started, their
// browser pages left as they are, and Cancel or Escape frees the window at
// once, long before the program's wait for the browser would end, and the
// program stops listening for them: a page finished after that reaches no
// one, and nothing is exchanged for it. The next sign-in then signs in, and
// the abandoned one never shows up later.
// Screenshots go to test-artifacts/abandoned-sign-in-*.png.
// Runs when VASKOR_E2E_PROGRAM names a program built for
// http://127.0.0.1:$VASKOR_E2E_SERVICE_PORT with its Microsoft sign-in host
// at 127.0.0.1:$VASKOR_E2E_IDENTITY_PORT (scripts/test.d/60-pages-e2e.sh).
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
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
import { consoleAccount } from './consoleJourney';
import {
  e2eIdentityPort,
  e2eProgram,
  e2eServicePort,
  startProgramSession,
  type ProgramSession,
} from './programSession';
import { installSystemBrowser, type SystemBrowser } from './systemBrowser';

interface ServiceUser {
  id: string;
  username: string;
  account_id: string;
  password: string;
}

describe.runIf(e2eProgram)('an abandoned browser sign-in in the program under Xvfb', () => {
  let service: RunningFakeService & {
    tokens: { sign(claims: Record<string, unknown>, lifetimeSeconds?: number): string };
  };
  let identity: RunningIdentityPlatform;
  let work: string;
  let browser: SystemBrowser;
  let program: ProgramSession;
  // The id-token exchanges the program asked of the service.
  let exchanges = 0;

  // Freed "at once": well within this, while the program's own wait for the
  // browser lasts five minutes.
  const atOnce = 5_000;
  const until = <T>(what: string, script: string, expected: T, ms = 60_000) =>
    program.untilEqual(what, script, expected, [], ms);
  const programLog = () => program.log.join('');
  const user = (username: string) =>
    (service.state.users as unknown as ServiceUser[]).find((u) => u.username === username)!;
  const idOf = (username: string) => `vaskor.${user(username).account_id}.${user(username).id}`;

  const dialogTitles = `return [...document.querySelectorAll('[role="dialog"] h2')].map((h) => h.textContent);`;
  const byText = `return [...document.querySelectorAll(arguments[0])].find((e) => e.textContent === arguments[1]);`;
  const savedIds = `return Object.keys(JSON.parse(localStorage.getItem('VaskorCredentials') ?? '{}')).sort();`;
  const alerts = `return [...document.querySelectorAll('[role="alert"]')].map((a) => a.textContent);`;
  const click = (find: string, ...args: unknown[]) => program.xClick(find, ...args);
  const logLines = (text: string) =>
    programLog()
      .split('\n')
      .filter((line) => line.includes(text));
  const cancelledLines = () => logLines('the sign-in was cancelled');
  const replacedLines = () => logLines('the sign-in was replaced by a newer sign-in');
  // What a browser page finished after its sign-in was cancelled shows.
  const refused = (answer: string) => {
    expect(answer).not.toContain('Sign-in received');
    expect(answer).toContain('ERR_CONNECTION_REFUSED');
  };

  beforeAll(async () => {
    service = (await startFakeService({
      port: e2eServicePort,
      onRequest: (req: { method?: string }, url: URL) => {
        if (req.method === 'POST' && url.pathname === '/v5/auth/client/callback') exchanges += 1;
      },
    })) as typeof service;
    identity = await startIdentityPlatform({ service, port: e2eIdentityPort });
    work = await mkdtemp(join(tmpdir(), 'vaskor-e2e-abandoned-sign-in-'));
    browser = await installSystemBrowser(work, identity.spkiHash, programLog);
    program = await startProgramSession({ name: 'abandoned-sign-in', env: { PATH: browser.path } });
    await until('the first page', 'return document.readyState', 'complete');
  });

  afterAll(async () => {
    await program?.close();
    await browser?.close();
    await identity?.close();
    await service?.close();
    if (work) await rm(work, { recursive: true, force: true });
  });

  it('classic: Cancel and Escape free the window at once, and the next sign-in signs in', async () => {
    // With nothing saved the chooser opens on the sign-in dialog.
    await until('the sign-in dialog', dialogTitles, ['Select an account:', 'Add another account']);
    const abandoned: string[] = [];
    for (const leave of ['Cancel', 'Escape']) {
      await click(byText, '[role="dialog"] button', 'Sign in with username and password');
      abandoned.push(await browser.leaveUnfinished(`${service.origin}/login?`));
      await until(
        'the sign-in waiting for the browser',
        `return document.body.innerText.includes('Continue signing in in your browser…');`,
        true,
      );
      await program.screenshot(`abandoned-sign-in-classic-waiting-${leave}.png`);
      if (leave === 'Cancel') await click(byText, '[role="dialog"] button', 'Cancel');
      else await program.xdotool('key', 'Escape');
      await until('the dialog closed', dialogTitles, ['Select an account:'], atOnce);
      await program.screenshot(`abandoned-sign-in-classic-left-${leave}.png`);
      // The user finishes the cancelled sign-in in its browser page after all.
      const alice = user('alice');
      const late = await browser.finishLeft(abandoned.at(-1)!, async (p) => {
        await p.fill('#account_id', alice.account_id);
        await p.fill('#username', 'alice');
        await p.fill('#password', alice.password);
        await p.click('button[type=submit]');
      });
      refused(late);
      expect(await program.run(savedIds)).toEqual([]);
      await click(byText, '[role="dialog"] button', 'Add another Account');
      await until(
        'the sign-in dialog again',
        dialogTitles,
        ['Select an account:', 'Add another account'],
        atOnce,
      );
      expect(
        await program.run(
          `return document.body.innerText.includes('Continue signing in in your browser…');`,
        ),
      ).toBe(false);
    }
    // Each sign-in had a listener of its own.
    expect(
      new Set(abandoned.map((url) => new URL(url).searchParams.get('redirect_uri'))).size,
    ).toBe(2);

    // The next sign-in signs in; the one it replaced ends in the program at
    // once, and its answer is not shown.
    const alice = user('alice');
    await click(byText, '[role="dialog"] button', 'Sign in with username and password');
    const signIn = await browser.inBrowser(`${service.origin}/login?`, async (p) => {
      await p.fill('#account_id', alice.account_id);
      await p.fill('#username', 'alice');
      await p.fill('#password', alice.password);
      await p.click('button[type=submit]');
    });
    expect(signIn.answer).toContain('Sign-in received');
    await until('alice saved', savedIds, [idOf('alice')]);
    await until('the dialog closed after the sign-in', dialogTitles, ['Select an account:']);
    // The cancelled ones ended in the program when they were cancelled, so
    // the next sign-in had none to replace.
    expect(cancelledLines()).toHaveLength(2);
    expect(replacedLines()).toEqual([]);
    expect(await program.run(alerts)).toEqual([]);
    await program.screenshot('abandoned-sign-in-classic-signed-in.png');
  });

  it('console: Cancel and Escape free the Microsoft sign-in at once, and the next one signs in', async () => {
    // bob's saved sign-in has expired: the console shows its sign-in page.
    const bob = user('bob');
    const account = consoleAccount(service, 'bob');
    const stale = service.tokens.sign({ sub: bob.id, account_id: bob.account_id }, -60);
    await program.run(
      `localStorage.clear();
       for (const [key, value] of Object.entries(arguments[0])) localStorage.setItem(key, value);
       window.staleTestPage = true;
       location.reload();`,
      Object.fromEntries(
        Object.entries(account.storage).map(([key, value]) => [
          key,
          value.replace(account.token, stale),
        ]),
      ),
    );
    await until(
      'the sign-in page',
      `return !window.staleTestPage && location.hash.startsWith('#/login') &&
              [...document.querySelectorAll('h1, h2')].some((h) => h.textContent === 'Sign in');`,
      true,
    );
    const cancelledBefore = cancelledLines().length;
    const microsoft = `return [...document.querySelectorAll('button')].find((b) => b.textContent === arguments[0]);`;
    const microsoftButton = `const b = [...document.querySelectorAll('button')].find((e) => e.textContent.includes('with Microsoft'));
       return b ? [b.textContent, b.disabled] : null;`;
    for (const leave of ['Cancel', 'Escape']) {
      await click(microsoft, 'Sign in with Microsoft');
      const left = await browser.leaveUnfinished(`${identity.origin}${AUTHORIZE_PATH}?`);
      await until('the sign-in waiting', microsoftButton, ['Signing in with Microsoft…', true]);
      await program.screenshot(`abandoned-sign-in-console-waiting-${leave}.png`);
      if (leave === 'Cancel') await click(microsoft, 'Cancel');
      else await program.xdotool('key', 'Escape');
      await until('the button free', microsoftButton, ['Sign in with Microsoft', false], atOnce);
      await program.screenshot(`abandoned-sign-in-console-left-${leave}.png`);
      // The user picks the account in the cancelled sign-in's page after all.
      refused(await browser.finishLeft(left, (p) => p.click('button[value="bob"]')));
      expect(exchanges).toBe(0);
    }

    await click(microsoft, 'Sign in with Microsoft');
    const signIn = await browser.inBrowser(`${identity.origin}${AUTHORIZE_PATH}?`, (p) =>
      p.click('button[value="bob"]'),
    );
    expect(signIn.answer).toContain('Sign-in received');
    await program.until(
      'the console',
      `return (!window.staleTestPage && !!document.querySelector('footer.status-bar')) || null;`,
    );
    expect(await program.run(savedIds)).toEqual([idOf('bob')]);
    expect(cancelledLines().length - cancelledBefore).toBe(2);
    expect(replacedLines()).toEqual([]);
    expect(exchanges).toBe(1);
    await program.screenshot('abandoned-sign-in-console-signed-in.png');
  });
});
