// The console's settings page and its own sign-in page in the real program
// under Xvfb, against the fake service, driven with real X input (xdotool)
// where the user clicks and types:
// - Settings shows the user's and the organisation's details read-only,
//   offers no save, and "Delete account" is disabled with its reason; the
//   Microsoft profile switch is stored by the service and shown again when
//   the page is left and opened again.
// - A stored sign-in the service no longer takes leads to the sign-in page;
//   a password sign-in there opens the workspace and keeps the user signed
//   in across a reload, the stale token is never sent again, and a run
//   download (the shell's own request) works with the new sign-in. Sign-up
//   opens in the system browser (a stand-in that notes what it is handed).
// Screenshots go to test-artifacts/console-account-*.png.
// Runs when VASKOR_E2E_PROGRAM names a program built for
// http://127.0.0.1:$VASKOR_E2E_SERVICE_PORT (scripts/test.d/60-pages-e2e.sh).
import { existsSync } from 'node:fs';
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { consoleAccount } from './consoleJourney';
import { openConsole, startJourney, type Journey } from './journeySteps';
import { e2eProgram } from './programSession';
import { installNotingBrowser, type NotingBrowser } from './systemBrowser';

interface SeenRequest {
  method: string;
  path: string;
  authorization: string | undefined;
  cookie: string | undefined;
}

describe.runIf(e2eProgram)('the console account pages in the program under Xvfb', () => {
  let journey: Journey;
  let browser: NotingBrowser;
  const requests: SeenRequest[] = [];

  const program = () => journey.program;
  const run = <T>(script: string, ...args: unknown[]) => program().run<T>(script, ...args);
  const until = <T>(what: string, script: string, expected: T, args: unknown[] = []) =>
    program().untilEqual(what, script, expected, args, 30_000);
  const screenshot = (name: string) => program().screenshot(`console-account-${name}.png`);
  const programLog = () => program().log.join('');

  const byText = `return [...document.querySelectorAll(arguments[0])]
    .find((e) => e.textContent.trim() === arguments[1]);`;
  const sidebarEntry = `return [...document.querySelectorAll('aside.sidebar nav[aria-label="Pages"] a')]
    .find((a) => (a.getAttribute('aria-label') ?? a.textContent) === arguments[0]);`;
  // Whether the element that `find` answers is there.
  const found = (find: string) => `return !!(function () { ${find} }).apply(null, arguments);`;
  const field = (label: string) =>
    program().xClick(
      `const label = [...document.querySelectorAll('label')].find((l) => l.textContent === arguments[0]);
       return document.getElementById(label.htmlFor);`,
      label,
    );
  const typeText = (text: string) => program().xdotool('type', '--delay', '30', text);

  beforeAll(async () => {
    journey = await startJourney(
      'console-account',
      {
        onRequest: (req, url) => {
          if (!url.pathname.startsWith('/v5/')) return;
          requests.push({
            method: req.method ?? '',
            path: url.pathname,
            authorization: req.headers.authorization,
            cookie: req.headers.cookie,
          });
        },
      },
      async (work) => {
        browser = await installNotingBrowser(work);
        return { PATH: browser.path };
      },
    );
  });

  afterAll(() => journey?.close());

  it('shows the settings read-only and stores the Microsoft profile switch', async () => {
    const { service } = journey;
    const alice = service.state.users.find((u) => u.username === 'alice')!;
    await openConsole(program(), service, 'alice');
    await until('the sidebar', found(sidebarEntry), true, ['Settings']);
    await program().xClick(sidebarEntry, 'Settings');
    await until('the settings page', 'return location.hash;', '#/settings');
    const rows = `return [...document.querySelectorAll('.info-row')].map((row) => {
      const input = row.querySelector('input');
      return [row.querySelector('label').textContent, input.value, input.readOnly];
    });`;
    const details = [
      ['Display name', alice.name, true],
      ['Email address', alice.email, true],
      ['Org name', service.state.org.name, true],
      ['Billing contact', alice.email, true],
    ];
    await until('the details', rows, details);

    // A detail clicked and typed into changes nothing, and does not take
    // the look of a field being edited.
    await field('Display name');
    await typeText('Mallory');
    await until('the details unchanged', rows, details);
    expect(
      await run(`const input = document.activeElement;
        const style = getComputedStyle(input);
        return [input.closest('.info-row').querySelector('label').textContent,
                style.borderTopColor, style.backgroundColor];`),
    ).toEqual(['Display name', 'rgba(0, 0, 0, 0)', 'rgba(0, 0, 0, 0)']);
    const buttons = await run<[string, boolean, string][]>(
      `return [...document.querySelectorAll('.page button')]
         .map((b) => [b.textContent, b.disabled, b.title]);`,
    );
    expect(buttons.map(([text]) => text)).not.toContain('Save changes');
    expect(buttons.find(([text]) => text === 'Delete account')).toEqual([
      'Delete account',
      true,
      'An account cannot be deleted from the console.',
    ]);
    await screenshot('1-settings');
    // A click on "Delete account" sends nothing; the pointer left on it shows
    // the reason.
    const sentBefore = requests.length;
    await program().xClick(byText, 'button', 'Delete account');
    await new Promise((r) => setTimeout(r, 2000));
    await program().screenshotScreen('console-account-1-delete-reason.png');
    expect(requests.slice(sentBefore).filter((r) => r.method !== 'GET')).toEqual([]);
    expect(await run('return location.hash;')).toBe('#/settings');

    // The switch, turned on with a click, is the service's setting.
    const toggle = `return document.querySelector('[role="switch"]');`;
    const checked = `const s = document.querySelector('[role="switch"]');
      return s && !s.disabled ? s.getAttribute('aria-checked') : null;`;
    await until('the switch', checked, 'false');
    expect(service.state.msProfile).toEqual({ enabled: false });
    await program().xClick(toggle);
    await until('the switch on', checked, 'true');
    expect(service.state.msProfile).toEqual({ enabled: true });
    await screenshot('2-switch-on');

    // Away and back: the page reads the setting again.
    const reads = () =>
      requests.filter((r) => r.method === 'GET' && r.path === '/v5/org/ms-profile').length;
    const readsBefore = reads();
    await program().xClick(sidebarEntry, 'Dashboard');
    await until('the dashboard', 'return location.hash;', '#/dashboard');
    await program().xClick(sidebarEntry, 'Settings');
    await until('the settings page again', 'return location.hash;', '#/settings');
    await until('the switch read again', checked, 'true');
    expect(reads()).toBe(readsBefore + 1);
    await program().xClick(toggle);
    await until('the switch off', checked, 'false');
    expect(service.state.msProfile).toEqual({ enabled: false });
    await screenshot('3-switch-off');
  });

  it('signs in on its sign-in page over a stale stored token and stays signed in', async () => {
    const { service } = journey;
    const user = service.state.users.find((u) => u.username === 'alice')!;
    const { tokens } = service as unknown as {
      tokens: { sign(claims: object, lifetimeSeconds: number): string };
    };
    const stale = tokens.sign({ sub: user.id, account_id: user.account_id }, -60);
    const alice = consoleAccount(service, 'alice');
    await run(
      `localStorage.clear();
       for (const [key, value] of Object.entries(arguments[0])) localStorage.setItem(key, value);
       window.staleTestPage = true;
       location.reload();`,
      Object.fromEntries(
        Object.entries(alice.storage).map(([key, value]) => [
          key,
          value.replace(alice.token, stale),
        ]),
      ),
    );
    await until(
      'the sign-in page',
      `return !window.staleTestPage && location.hash.startsWith('#/login') &&
              [...document.querySelectorAll('h1, h2')].some((h) => h.textContent === 'Sign in');`,
      true,
    );
    await screenshot('4-sign-in');

    // Sign-up is the web site's, in the browser; the window stays here.
    await program().xClick(byText, 'a', 'Create an account');
    expect(await browser.nth(1, programLog)).toBe(`${service.origin}/signup`);
    expect(await program().driver.session.windowHandles()).toHaveLength(1);
    expect(await run('return location.hash.startsWith("#/login");')).toBe(true);

    await field('Account ID');
    await typeText(service.state.org.account_id);
    await field('Username');
    await typeText('alice');
    await field('Password');
    await typeText(user.password);
    const signInAt = requests.length;
    await program().xClick(byText, 'button', 'Sign in');
    const signedIn = `return !window.staleTestPage && location.hash.startsWith('#/workspace') &&
      !!document.querySelector('footer.status-bar') &&
      document.querySelector('aside.sidebar')?.textContent.includes(arguments[0]);`;
    await until('the workspace', signedIn, true, [user.name]);
    await screenshot('5-signed-in');
    const after = requests.slice(signInAt);
    // A token the shell can hold, not the web view's session cookie.
    expect(after.filter((r) => r.path === '/v5/login')).toEqual([]);
    const asked = after.filter((r) => r.path === '/v5/me');
    expect(asked.length).toBeGreaterThan(0);
    expect(asked.filter((r) => !r.authorization?.startsWith('Bearer pwd:'))).toEqual([]);
    expect(after.filter((r) => r.authorization?.includes(stale))).toEqual([]);

    // The shell downloads with the sign-in the page uses.
    const target = service.state.runs.find(
      (r) => r.account_id === user.account_id && r.snapshots.length > 0 && !r.largeFileBytes,
    );
    if (!target) throw new Error('no stored run');
    const dir = join(journey.work, 'after-sign-in', target.chid);
    await mkdir(dir, { recursive: true });
    const downloaded = await program().driver.session.executeAsync<unknown>(
      `const done = arguments[arguments.length - 1];
       window.__VASKOR__.invoke('download', arguments[0]).then(
         (value) => done({ ok: true, value }),
         (value) => done({ ok: false, value: String(value) }));`,
      [{ runId: target.run_id, dir, transactionId: 'after-sign-in' }],
    );
    expect(downloaded).toEqual({ ok: true, value: null });
    expect(existsSync(join(dir, `${target.chid}.out`))).toBe(true);

    // A reload keeps the sign-in, still without the stale token.
    const reloadAt = requests.length;
    await run('window.staleTestPage = true; location.reload();');
    await until('the workspace after a reload', signedIn, true, [user.name]);
    expect(requests.slice(reloadAt).filter((r) => r.authorization?.includes(stale))).toEqual([]);
    await screenshot('6-reloaded');

    // The sign-up page leads to the browser too, with no form of its own.
    await run(`location.hash = '#/signup';`);
    await until('the sign-up page', found(byText), true, [
      'a',
      'Create an account in your browser',
    ]);
    expect(
      await run(`return [...document.querySelectorAll('a')].map((a) => a.textContent)
        .filter((t) => t === 'Privacy Policy' || t === 'Terms of Service');`),
    ).toEqual([]);
    await screenshot('7-sign-up');
    await program().xClick(byText, 'a', 'Create an account in your browser');
    expect(await browser.nth(2, programLog)).toBe(`${service.origin}/signup`);
    expect(await run('return location.hash;')).toBe('#/signup');
    expect(await browser.opened()).toHaveLength(2);
  });
});
