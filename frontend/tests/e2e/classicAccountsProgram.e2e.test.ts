// The classic interface's accounts and a stop, in the real program under
// Xvfb, driven with real X input (xdotool) against the fake service and its
// stand-in of the Microsoft identity platform: a saved account and one added
// through the password sign-in in the browser, which the chooser still names
// once its sign-in has expired, the chooser closed with nothing open and
// opened again, the expired sign-in replaced through the password sign-in it
// was made with without losing the other account, and a stop that shows its
// outcome. Screenshots go to
// test-artifacts/classic-accounts-*.png.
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
  startIdentityPlatform,
  type RunningIdentityPlatform,
} from '../../../testing/fake-service/src/identity.mjs';
import {
  e2eIdentityPort,
  e2eProgram,
  e2eServicePort,
  startProgramSession,
  type ProgramSession,
} from './programSession';
import { asScript, expiredWarningLayout } from './classicLayout';
import { installSystemBrowser, type SystemBrowser } from './systemBrowser';

interface ServiceUser {
  id: string;
  username: string;
  account_id: string;
}

interface ServiceRun {
  run_id: string;
  chid: string;
  account_id: string;
  phase: string;
  close_ms?: number;
}

describe.runIf(e2eProgram)('classic accounts and a stop in the program under Xvfb', () => {
  let service: RunningFakeService & {
    tokens: { sign(claims: Record<string, unknown>, lifetimeSeconds?: number): string };
  };
  let identity: RunningIdentityPlatform;
  let work: string;
  let browser: SystemBrowser;
  let program: ProgramSession;

  const run = <T>(script: string, ...args: unknown[]) => program.run<T>(script, ...args);
  const until = <T>(what: string, script: string, expected: T, args: unknown[] = []) =>
    program.untilEqual(what, script, expected, args, 60_000);
  const pause = (ms: number) => new Promise((r) => setTimeout(r, ms));

  const user = (username: string) =>
    (service.state.users as unknown as ServiceUser[]).find((u) => u.username === username)!;
  const idOf = (username: string) => `vaskor.${user(username).account_id}.${user(username).id}`;

  const organisation = 'Harrow & Brandt Fire Engineering';
  // The account rows of the chooser: the element id and the two lines.
  const chooserRows = `return [...document.querySelectorAll('#account-list .cred-selection-button')]
     .map((row) => [row.id, ...[...row.children].map((line) => line.textContent)]);`;
  const savedIds = `return Object.keys(JSON.parse(localStorage.getItem('VaskorCredentials'))).sort();`;
  const dialogTitles = `return [...document.querySelectorAll('[role="dialog"] h2')].map((h) => h.textContent);`;
  const byText = `return [...document.querySelectorAll(arguments[0])].find((e) => e.textContent === arguments[1]);`;

  const click = (find: string, ...args: unknown[]) => program.xClick(find, ...args);

  // The text of the page's open alert once one that `wanted` accepts shows.
  async function alertShown(wanted: (text: string) => boolean): Promise<string> {
    let text = '';
    for (let i = 0; i < 150 && !wanted(text); i++) {
      await pause(200);
      text = await program.driver.session.alertText().catch(() => '');
    }
    return text;
  }

  beforeAll(async () => {
    service = (await startFakeService({ port: e2eServicePort })) as typeof service;
    identity = await startIdentityPlatform({ service, port: e2eIdentityPort });
    work = await mkdtemp(join(tmpdir(), 'vaskor-e2e-classic-accounts-'));
    browser = await installSystemBrowser(work, identity.spkiHash, () => program.log.join(''));
    program = await startProgramSession({
      name: 'classic-accounts',
      env: { PATH: browser.path },
    });
    await until('the first page', 'return document.readyState', 'complete');
  });

  afterAll(async () => {
    await program?.close();
    await browser?.close();
    await identity?.close();
    await service?.close();
    if (work) await rm(work, { recursive: true, force: true });
  });

  it('keeps the way to the chooser and both accounts when the expired one is replaced', async () => {
    await until(
      'the first chooser',
      `return document.body.innerText.includes('Select an account:');`,
      true,
    );
    // alice signs in with her password in the browser; bob is saved already.
    const alice = user('alice');
    await run(
      `localStorage.setItem('VaskorCredentials', arguments[0]); location.reload();`,
      JSON.stringify({
        [idOf('bob')]: {
          type: 'vaskor',
          account_id: user('bob').account_id,
          token: service.issueToken(user('bob') as never),
        },
      }),
    );
    await until('the chooser of bob', chooserRows, [
      [`cred-selection-button-${idOf('bob')}`, 'Bob Brandt', organisation],
    ]);
    await click(byText, '[role="dialog"] button', 'Add another Account');
    await until('the sign-in dialog', dialogTitles, ['Select an account:', 'Add another account']);
    // The service's own sign-in page in the browser, as alice.
    const aliceSignsIn = async (button: string) => {
      await click(byText, button, 'Sign in with username and password');
      const signIn = await browser.inBrowser(`${service.origin}/login?`, async (p) => {
        await p.fill('#account_id', alice.account_id);
        await p.fill('#username', 'alice');
        await p.fill('#password', 'vaskor-demo');
        await p.click('button[type=submit]');
      });
      expect(signIn.answer).toContain('Sign-in received');
    };
    await aliceSignsIn('[role="dialog"] button');
    await until('alice saved', savedIds, [idOf('alice'), idOf('bob')].sort());

    // Her sign-in expires a minute ago; the next start still shows who she is.
    const expired = service.tokens.sign(
      { sub: alice.id, account_id: alice.account_id, username: 'alice' },
      -60,
    );
    await run(
      `const saved = JSON.parse(localStorage.getItem('VaskorCredentials'));
       saved[arguments[0]].token = arguments[1];
       localStorage.setItem('VaskorCredentials', JSON.stringify(saved));
       location.reload();`,
      idOf('alice'),
      expired,
    );
    await until('the chooser of two accounts', dialogTitles, ['Select an account:']);
    // The service refuses alice's token: her row shows what was saved with it.
    await until('both rows', chooserRows, [
      [`cred-selection-button-${idOf('bob')}`, 'Bob Brandt', organisation],
      [`cred-selection-button-${idOf('alice')}`, 'Alice Harrow', organisation],
    ]);
    await program.screenshot('classic-accounts-1-two-accounts.png');

    // Escape closes the chooser with nothing open; "Switch User" opens it again.
    await click(`return document.querySelector('[role="dialog"] h2');`);
    await program.xdotool('key', 'Escape');
    await until('the chooser closed', dialogTitles, []);
    await program.screenshot('classic-accounts-2-closed.png');
    await click(byText, '#info-pane button', 'Switch User');
    await until('the chooser again', dialogTitles, ['Select an account:']);
    await program.screenshot('classic-accounts-3-reopened.png');

    // alice's expired sign-in is noticed when her account opens.
    await click(
      `return document.getElementById(arguments[0]);`,
      `cred-selection-button-${idOf('alice')}`,
    );
    await until(
      'the expired sign-in',
      `return document.body.innerText.includes('Your login is no longer valid');`,
      true,
    );
    await program.screenshot('classic-accounts-4-expired.png');
    // The warning is read and its button reached at the window's size and
    // in a narrow window: alice signed in with her password, and that is the
    // way she is offered.
    const warningLayout = () =>
      run<{
        grown: unknown[];
        sideways: string[];
        lines: number;
        buttons: string[];
        buttonsShown: string[];
      }>(asScript(expiredWarningLayout));
    const offered = ['Sign in with username and password'];
    const readable = { grown: [], sideways: [], buttons: offered, buttonsShown: offered };
    expect(await warningLayout()).toMatchObject(readable);
    expect((await warningLayout()).lines).toBeLessThanOrEqual(2);
    await program.driver.session.setWindowSize(1000, 800);
    await until('the narrow window', `return matchMedia('(max-width: 1279px)').matches;`, true);
    await program.screenshot('classic-accounts-4-expired-narrow.png');
    expect(await warningLayout()).toMatchObject(readable);
    expect((await warningLayout()).lines).toBeLessThanOrEqual(3);
    await program.driver.session.setWindowSize(1600, 1000);
    await until('the wide window', `return matchMedia('(max-width: 1279px)').matches;`, false);

    // Signing in again as alice replaces the expired sign-in; bob stays.
    await aliceSignsIn('#info-pane button');
    await until(
      'the saved sign-ins',
      `const saved = JSON.parse(localStorage.getItem('VaskorCredentials'));
       return Object.keys(saved).sort().map((id) => [id, saved[id].token === arguments[0]]);`,
      [
        [idOf('alice'), false],
        [idOf('bob'), false],
      ].sort(),
      [expired],
    );
    await until(
      'the warning gone',
      `return document.body.innerText.includes('Your login is no longer valid');`,
      false,
    );
    await program.screenshot('classic-accounts-5-replaced.png');
  }, 240_000);

  it('shows the outcome of a stop and follows the run', async () => {
    const running = (service.state.runs as unknown as ServiceRun[]).find(
      (r) => r.phase === 'running' && r.account_id === user('alice').account_id,
    )!;
    await until('the running model', `return !!document.getElementById(arguments[0]);`, true, [
      running.chid,
    ]);
    await click(
      `return document.getElementById(arguments[0]).querySelector('.model-label');`,
      running.chid,
    );
    await until(
      'the running panel',
      `return document.getElementById('ec2-panel').classList.contains('rep-present');`,
      true,
    );
    await click(byText, '#ec2-panel button', 'Stop');
    // The confirmation, answered with the keyboard, then the outcome.
    expect(await alertShown((text) => text.endsWith('?'))).toBe(
      `Stop the running instance for ${running.chid}?`,
    );
    await program.screenshotScreen('classic-accounts-6-stop-asked.png');
    await program.xdotool('key', 'Return');
    expect(await alertShown((text) => text !== '' && !text.endsWith('?'))).toBe(
      `The running instance for ${running.chid} is stopping.`,
    );
    expect(running.close_ms).toBeDefined();
    await program.screenshotScreen('classic-accounts-7-stop-outcome.png');
    await program.xdotool('key', 'Return');
    // The run has ended: the stored results are there too.
    await until(
      'the storage panel',
      `return document.getElementById('s3-panel').classList.contains('rep-present');`,
      true,
    );
    await program.screenshot('classic-accounts-8-after-stop.png');
  });
});
