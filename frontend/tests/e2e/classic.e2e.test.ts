// The classic interface in headless Chromium against the fake service, with a
// page-side stand-in for the shell: signing in, a second account, the quick
// search, a submission from the run dialog followed while it runs, and its
// charts. Screenshots go to test-artifacts/.
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import react from '@vitejs/plugin-react';
import type { Page } from 'playwright-core';
import { build } from 'vite';
import { contentSecurityPolicyPlugin } from '../../contentSecurityPolicy';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  startFakeService,
  type RunningFakeService,
} from '../../../testing/fake-service/src/service.mjs';
import { launchChromium, serveStatic, type Browser, type StaticSite } from './browser';
import {
  defaultWindow,
  inputTabLayout,
  classicAreasLayout,
  crampedPlots,
  expiredWarningLayout,
  hiddenTransactions,
  longInputLine,
  topBarWarningLayout,
  unevenTimeAxes,
} from './classicLayout';

const artifacts = resolve(import.meta.dirname, '../../../test-artifacts');
// How long a figure the page reads from the service after a sign-in may take
// to show: on a loaded machine the sign-in, /me and the figure's own request
// together can take longer than expect.poll's default second.
const wait = { timeout: 20_000 };

let service: RunningFakeService;
let site: StaticSite;
let browser: Browser;
let outDir: string;

async function buildClassicPage(origin: string): Promise<string> {
  const dir = await mkdtemp(join(tmpdir(), 'vaskor-e2e-classic-'));
  const root = join(import.meta.dirname, 'classic-page');
  await build({
    root,
    configFile: false,
    logLevel: 'warn',
    // the program's own policy, with no web fonts
    plugins: [react(), contentSecurityPolicyPlugin(() => ({ apiOrigin: origin, fontsUrl: '' }))],
    define: {
      'import.meta.env.VITE_VASKOR_API_ORIGIN': JSON.stringify(origin),
      'import.meta.env.VITE_VASKOR_WEB_ORIGIN': JSON.stringify(origin),
      'import.meta.env.VITE_VASKOR_CONSOLE_ORIGIN': JSON.stringify(origin),
      'import.meta.env.VITE_VASKOR_FONTS_URL': JSON.stringify(''),
    },
    build: { outDir: dir, emptyOutDir: true, target: 'es2022', chunkSizeWarningLimit: 2000 },
  });
  return dir;
}

// The shell as the page sees it: the sign-ins answer the tokens the test
// queued, local files and the app-data file live in memory, the folder
// chooser answers the folder the test set, menus are recorded.
function shellStandIn() {
  const w = window as unknown as Record<string, unknown>;
  const calls: { command: string; args: Record<string, unknown> }[] = [];
  const signIns: unknown[] = [];
  const files = new Map<string, string>();
  const appData = new Map<string, string>();
  w.__shellCalls = calls;
  w.__signIns = signIns;
  w.__files = files;
  w.__folder = null;
  const answers: Record<string, (args: Record<string, unknown>) => unknown> = {
    'plugin:app|version': () => '0.14.1',
    'plugin:window|set_title': () => null,
    set_vk_creds: () => null,
    vk_login: () => signIns.shift() ?? { success: false, error: { detail: 'No sign-in queued' } },
    vk_password_login: () =>
      signIns.shift() ?? { success: false, error: { detail: 'No sign-in queued' } },
    get_file: ({ path }) => {
      const text = files.get(path as string);
      if (text === undefined) throw `No such file or directory (os error 2): ${String(path)}`;
      return text;
    },
    get_local_progress: () => null,
    'plugin:fs|read_text_file': ({ path }) => {
      const text = appData.get(path as string);
      if (text === undefined) throw 'not found';
      return text;
    },
    'plugin:fs|write_text_file': ({ path, data }) => {
      appData.set(path as string, data as string);
      return null;
    },
    'plugin:dialog|open': () => w.__folder,
    'plugin:dialog|message': () => 'Ok',
    'plugin:updater|check': () => null,
    'plugin:menu|new': () => [1, 'menu'],
    'plugin:menu|popup': () => null,
    'plugin:notification|is_permission_granted': () => true,
    'plugin:notification|notify': () => null,
  };
  w.__VASKOR__ = {
    invoke(command: string, args: Record<string, unknown> = {}) {
      calls.push({ command, args });
      const answer = answers[command];
      if (!answer) return Promise.reject(`Command ${command} not found`);
      try {
        return Promise.resolve(answer(args));
      } catch (error) {
        return Promise.reject(error);
      }
    },
    listen: () => Promise.resolve(() => Promise.resolve()),
    channel: () => ({}),
  };
}

beforeAll(async () => {
  service = await startFakeService({});
  outDir = await buildClassicPage(service.origin);
  site = await serveStatic(outDir);
  browser = await launchChromium();
  await browser.context.addInitScript(shellStandIn);
  await mkdir(artifacts, { recursive: true });
});

afterAll(async () => {
  await browser?.close();
  await site?.close();
  await service?.close();
  if (outDir) await rm(outDir, { recursive: true, force: true });
});

function userNamed(username: string) {
  const user = service.state.users.find((u) => u.username === username);
  if (!user) throw new Error(`no user ${username}`);
  return user;
}

async function queueSignIn(page: Page, username: string) {
  const user = userNamed(username);
  const token = service.issueToken(user);
  await page.evaluate(
    ([t, account]) =>
      (window as unknown as { __signIns: unknown[] }).__signIns.push({
        success: true,
        data: { token: t, account_id: account },
      }),
    [token, user.account_id],
  );
  return { token, id: `vaskor.${user.account_id}.${user.id}` };
}

function tokensHanded(page: Page): Promise<string[]> {
  return page.evaluate(() =>
    (
      window as unknown as { __shellCalls: { command: string; args: { token?: string } }[] }
    ).__shellCalls
      .filter((c) => c.command === 'set_vk_creds')
      .map((c) => c.args.token ?? ''),
  );
}

// The entries the user can see: drawn, not merely marked.
const shownEntries = (page: Page) =>
  page
    .locator('#model-list li')
    .evaluateAll((items) => items.filter((item) => item.checkVisibility()).map((item) => item.id));

// A CHID of the signed-in account's whose runs have all ended, with stored results.
function closedStoredChid(accountId: string): string {
  const byChid = new Map<string, { open: boolean; stored: boolean }>();
  for (const run of service.state.runs as unknown as {
    chid: string;
    account_id: string;
    close_ms?: number;
    phase: string;
  }[]) {
    if (run.account_id !== accountId) continue;
    const entry = byChid.get(run.chid) ?? { open: false, stored: false };
    if (!run.close_ms) entry.open = true;
    if (run.phase === 'stored') entry.stored = true;
    byChid.set(run.chid, entry);
  }
  const chid = [...byChid].find(([, e]) => !e.open && e.stored)?.[0];
  if (!chid) throw new Error('no closed stored simulation');
  return chid;
}

// The window of the narrow layout checks.
const narrowWindow = { width: 1000, height: 800 };

// The tests run a little larger than the program's window.
const testWindow = { width: 1680, height: 1050 };

describe('classic interface', () => {
  let page: Page;
  let aliceToken = '';

  it('signs in, adds a second account and switches between them', async () => {
    page = await browser.context.newPage();
    await page.setViewportSize(testWindow);
    await page.goto(`${site.origin}/index.html`);
    // nothing saved: the chooser and the add dialog at once
    await page.getByRole('heading', { name: 'Add another account' }).waitFor();
    await page.screenshot({ path: join(artifacts, 'classic-add-account.png') });
    const alice = await queueSignIn(page, 'alice');
    await page.getByRole('button', { name: 'Sign in with username and password' }).click();
    aliceToken = alice.token;
    await page.locator(`[id="cred-selection-button-${alice.id}"]`).waitFor();
    await page.screenshot({ path: join(artifacts, 'classic-account-chooser.png') });
    await page.locator(`[id="cred-selection-button-${alice.id}"]`).click();
    await page.locator('#model-list li').first().waitFor();
    await expect.poll(() => page.title()).toBe('Vaskor Client v0.14.1');
    expect(await tokensHanded(page)).toEqual([alice.token]);
    await expect.poll(() => page.locator('#currentCoresSpan').textContent()).not.toBe('-');
    await page.getByRole('button', { name: 'Switch to new console view' }).waitFor();

    await page.getByRole('button', { name: 'Switch User' }).click();
    await page.getByRole('button', { name: 'Add another Account' }).click();
    const bob = await queueSignIn(page, 'bob');
    await page.getByRole('button', { name: 'Sign in with username and password' }).click();
    await page.locator(`[id="cred-selection-button-${bob.id}"]`).click();
    await expect.poll(() => tokensHanded(page)).toEqual([alice.token, bob.token]);
    await page.getByRole('button', { name: 'Switch User' }).click();
    await page.locator(`[id="cred-selection-button-${alice.id}"]`).click();
    await expect.poll(() => tokensHanded(page)).toEqual([alice.token, bob.token, alice.token]);
    await page.locator('#model-list li').first().waitFor();
  });

  it('finds models by quick search', async () => {
    const all = await shownEntries(page);
    expect(all.length).toBeGreaterThan(1);
    const target = all[Math.floor(all.length / 2)];
    await page.locator('#search').fill(target);
    await page.locator('#search').press('End');
    await expect.poll(() => shownEntries(page)).toEqual(all.filter((c) => c.includes(target)));
    // the count is of the account's models, drawn or not
    const models = new Set(
      (service.state.runs as unknown as { chid: string; account_id: string }[])
        .filter((run) => run.account_id === userNamed('alice').account_id)
        .map((run) => run.chid),
    );
    await expect
      .poll(() => page.locator('#stat').textContent())
      .toBe(`${all.filter((c) => c.includes(target)).length}/${models.size}`);
    // regex characters, unbalanced, leave the list as it was and say so
    await page.locator('#search').fill('(');
    await page.locator('#search').press('End');
    await expect.poll(() => shownEntries(page)).toEqual(all.filter((c) => c.includes(target)));
    await page.getByText('Not a valid search pattern.').waitFor();
    await page.locator('#search').fill('');
    await page.locator('#search').press('End');
    await expect.poll(() => shownEntries(page)).toEqual(all);
    expect(await page.getByText('Not a valid search pattern.').count()).toBe(0);
    await page.screenshot({ path: join(artifacts, 'classic-model-list.png') });
  });

  it('submits a local copy from the run dialog and follows the run to its charts', async () => {
    const chid = closedStoredChid(userNamed('alice').account_id);
    await page.evaluate(
      ([c, longLine]) => {
        const w = window as unknown as { __folder: string; __files: Map<string, string> };
        w.__folder = `/models/${c}`;
        w.__files.set(
          `/models/${c}/${c}.fds`,
          `&HEAD CHID='${c}', TITLE='Room fire' /\n${longLine}\n&TAIL /\n`,
        );
      },
      [chid, longInputLine],
    );
    await page.locator(`[id="${chid}"]`).click();
    await page.locator('#s3-panel.rep-present').waitFor();
    await page.locator('#s3-panel').getByRole('button', { name: 'Add Local Version' }).click();
    await page.locator('#local-panel.rep-present').waitFor();
    await page.locator('#local-panel').getByText('Local', { exact: true }).click();
    await page.locator('.prettyprint').filter({ hasText: 'Room fire' }).waitFor();
    await page.screenshot({ path: join(artifacts, 'classic-input-tab.png') });
    // a long line never disappears under the model pane: the tab wraps it
    await page.setViewportSize(defaultWindow);
    expect(await page.evaluate(inputTabLayout)).toEqual({
      underModelPane: false,
      lineEndShown: true,
    });
    await page.screenshot({ path: join(artifacts, 'classic-input-tab-long-line.png') });
    await page.setViewportSize(testWindow);

    await page.getByRole('button', { name: 'Run on Vaskor' }).click();
    await page.getByRole('button', { name: 'Submit' }).click();
    await page.getByText('Please enter a project number.').waitFor();
    await page
      .getByRole('textbox', { name: 'Project Number' })
      .fill(service.state.projects[0].number);
    await page.screenshot({ path: join(artifacts, 'classic-run-dialog.png') });
    await page.getByRole('button', { name: 'Submit' }).click();
    const item = page.locator('#transaction-list li.transaction-succeeded');
    await item.waitFor();
    const runId = /Run Id\.: (\S+)/.exec((await item.textContent()) ?? '')?.[1];
    expect(runId).toBeTruthy();

    // the service starts the run; the model shows its running representation
    const advanced = await fetch(`${service.origin}/testing/runs/${runId}/advance`, {
      method: 'POST',
      body: JSON.stringify({ to: 'started' }),
    });
    expect(advanced.status).toBe(200);
    // the charts load once per selection: wait until the run has steps to draw
    await expect
      .poll(async () => {
        const answer = await fetch(`${service.origin}/v5/runs/${runId}/data/run`, {
          headers: { Authorization: `Bearer ${aliceToken}` },
        });
        return ((await answer.json()) as { data: { time_steps: { values: unknown[] } } }).data
          .time_steps.values.length;
      })
      .toBeGreaterThan(1);
    await page.locator('#ec2-panel.rep-present').waitFor();
    await page.locator('#ec2-panel').getByText('Running', { exact: true }).click();
    await page.getByRole('tab', { name: 'Charts' }).click();
    for (const id of [
      'hrrChartSpace',
      'runChartSpace',
      'memChartSpace',
      'cpuChartSpace',
      'diskChartSpace',
    ]) {
      await page.locator(`#${id} svg`).first().waitFor();
    }
    expect(await page.locator('#runChartSpace').textContent()).toContain('Predicted');
    await page.screenshot({ path: join(artifacts, 'classic-charts.png') });
    // at the program's default window size each plot keeps most of its chart
    await page.setViewportSize(defaultWindow);
    await expect.poll(() => page.evaluate(crampedPlots)).toEqual([]);
    await page.screenshot({ path: join(artifacts, 'classic-charts-default-window.png') });
    // the time axes read evenly, and still do in a 500 px window
    for (const size of [defaultWindow, { width: 500, height: 800 }]) {
      await page.setViewportSize(size);
      await expect.poll(() => page.evaluate(unevenTimeAxes)).toEqual([]);
    }
    await page.locator('#runChartSpace').scrollIntoViewIfNeeded();
    await page.screenshot({ path: join(artifacts, 'classic-charts-500.png') });
    await page.setViewportSize(testWindow);
    for (const [n, name] of [
      [1, 'classic-run-log-tab'],
      [2, 'classic-output-log-tab'],
    ] as const) {
      await page.locator(`#simple-tab-${n}`).click();
      await page.locator(`#simple-tabpanel-${n} p, #simple-tabpanel-${n} pre`).first().waitFor();
      await page.screenshot({ path: join(artifacts, `${name}.png`) });
    }
  });

  it('shows another chosen model through a copy it has, each chart drawn or saying why not', async () => {
    // the test before left the running copy of a model chosen; this one has
    // none, only a stored one
    await page.getByRole('tab', { name: 'Charts' }).click();
    const chid = closedStoredChid(userNamed('alice').account_id);
    await page.locator('#search').fill(chid);
    await page.locator('#search').press('End');
    // the search hides the model chosen before: nothing acts on it unseen
    await expect
      .poll(() =>
        page.evaluate(() => ({
          current: document.querySelectorAll('#model-list .current-model').length,
          detail: document.getElementById('main')!.childElementCount,
          present: [...document.querySelectorAll('#rep-selection-pane .rep-present')].length,
          active: [...document.querySelectorAll('#rep-selection-pane .active-rep')].length,
        })),
      )
      .toEqual({ current: 0, detail: 0, present: 0, active: 0 });
    await page.locator(`[id="${chid}"]`).click();
    await page.locator(`[id="${chid}"].current-model`).waitFor();
    await expect
      .poll(() =>
        page.evaluate(() => ({
          active: [...document.querySelectorAll('#rep-selection-pane .active-rep')].map(
            (p) => p.id,
          ),
          // each chart space: drawn, or what it says in its place
          charts: [...document.querySelectorAll('#simple-tabpanel-3 .chartSpace')].map((space) =>
            space.querySelector('svg') ? `${space.id}: drawn` : `${space.id}: ${space.textContent}`,
          ),
          spinners: document.querySelectorAll('#simple-tabpanel-3 [aria-label="Loading"]').length,
        })),
      )
      .toEqual({
        active: ['s3-panel'],
        charts: ['hrrChartSpace: drawn', 'runChartSpace: drawn'],
        spinners: 0,
      });
    await page.screenshot({ path: join(artifacts, 'classic-charts-another-model.png') });
    // a stored run's hours of wall time read evenly, in a 500 px window too
    for (const size of [defaultWindow, { width: 500, height: 800 }]) {
      await page.setViewportSize(size);
      await expect.poll(() => page.evaluate(unevenTimeAxes)).toEqual([]);
      await page.locator('#runChartSpace').scrollIntoViewIfNeeded();
      await page.screenshot({ path: join(artifacts, `classic-stored-charts-${size.width}.png`) });
    }
    await page.setViewportSize(testWindow);
    await page.locator('#search').fill('');
    await page.locator('#search').press('End');
  });

  it('opens the model menu on a right-click', async () => {
    const before = await page.evaluate(
      () =>
        (window as unknown as { __shellCalls: { command: string }[] }).__shellCalls.filter(
          (c) => c.command === 'plugin:menu|popup',
        ).length,
    );
    await page.locator('#model-list li').first().click({ button: 'right' });
    await expect
      .poll(() =>
        page.evaluate(() =>
          (
            window as unknown as {
              __shellCalls: {
                command: string;
                args: { options?: { items?: { id?: string }[] } };
              }[];
            }
          ).__shellCalls
            .filter((c) => c.command === 'plugin:menu|new')
            .at(-1)
            ?.args.options?.items?.map((i) => i.id ?? 'separator'),
        ),
      )
      .toEqual([
        'deprecate-model',
        'undeprecate-model',
        'separator',
        'refresh-indicator',
        'verify-input',
      ]);
    await expect
      .poll(() =>
        page.evaluate(
          () =>
            (window as unknown as { __shellCalls: { command: string }[] }).__shellCalls.filter(
              (c) => c.command === 'plugin:menu|popup',
            ).length,
        ),
      )
      .toBe(before + 1);
    await page.close();
  });

  it('shows the whole out-of-date warning, and dialogs cover the console switch', async () => {
    const minimum = service.state.minClientVersion;
    service.state.minClientVersion = '99.0.0';
    try {
      page = await browser.context.newPage();
      await page.setViewportSize(defaultWindow);
      await page.goto(`${site.origin}/index.html`);
      const alice = `vaskor.${userNamed('alice').account_id}.${userNamed('alice').id}`;
      await page.locator(`[id="cred-selection-button-${alice}"]`).click();
      const warning = page.getByRole('alert').filter({ hasText: 'is out of date' });
      await warning.waitFor();
      expect(await warning.textContent()).toContain('Please update the client.');
      // the warning's text lies whole inside the top bar, which needs no scrolling
      expect(await page.evaluate(topBarWarningLayout)).toEqual({
        inside: true,
        scrolls: false,
        clipped: false,
      });
      await page.screenshot({ path: join(artifacts, 'classic-outdated-warning.png') });

      // an open dialog's backdrop covers the console switch
      const consoleSwitch = page.getByRole('button', { name: 'Switch to new console view' });
      const box = (await consoleSwitch.boundingBox())!;
      const topmost = () =>
        page.evaluate(
          ([x, y]) => document.elementFromPoint(x, y)?.textContent ?? '',
          [box.x + box.width / 2, box.y + box.height / 2],
        );
      expect(await topmost()).toBe('Switch to new console view');
      await page.getByRole('button', { name: 'Switch User' }).click();
      await page.getByRole('heading', { name: 'Select an account:' }).waitFor();
      expect(await topmost()).not.toBe('Switch to new console view');
      await page.screenshot({ path: join(artifacts, 'classic-chooser-over-switch.png') });
      await page.close();
    } finally {
      service.state.minClientVersion = minimum;
    }
  });
  it.each([
    ['the default', defaultWindow],
    ['a narrow', narrowWindow],
    ['a 500 px', { width: 500, height: 800 }],
  ])('keeps the console switch off the top bar in %s window', async (_, size) => {
    page = await browser.context.newPage();
    await page.setViewportSize(size);
    await page.goto(`${site.origin}/index.html`);
    const alice = `vaskor.${userNamed('alice').account_id}.${userNamed('alice').id}`;
    await page.locator(`[id="cred-selection-button-${alice}"]`).click();
    await expect.poll(() => page.locator('#oustandingSpan').textContent(), wait).toMatch(/\d/);
    const consoleSwitch = page.getByRole('button', { name: 'Switch to new console view' });
    await consoleSwitch.waitFor();
    await page.screenshot({ path: join(artifacts, `classic-console-switch-${size.width}.png`) });
    // the boxes of the top bar the switch lies over
    const covered = await consoleSwitch.evaluate((button) => {
      const over = button.getBoundingClientRect();
      return [...document.querySelectorAll('#info-pane > *')]
        .filter((box) => {
          const r = box.getBoundingClientRect();
          return (
            r.left < over.right && over.left < r.right && r.top < over.bottom && over.top < r.bottom
          );
        })
        .map((box) => box.textContent);
    });
    expect(covered).toEqual([]);
    if (size === defaultWindow) {
      // a wide window has it where it always was: in the top right corner
      const box = (await consoleSwitch.boundingBox())!;
      expect([box.y, box.x + box.width]).toEqual([8, size.width - 16]);
    }
    await page.close();
  });
  const microsoft = 'Sign in with Microsoft';
  const password = 'Sign in with username and password';
  it.each([
    // alice signed in with her password: that is the way offered again
    ['the default', defaultWindow, 'default', true, [password]],
    ['a narrow', narrowWindow, 'narrow', true, [password]],
    // a sign-in saved without its way is offered Microsoft's, as it always was
    ['the default', defaultWindow, 'default-unsaid', false, [microsoft]],
    ['a narrow', narrowWindow, 'narrow-unsaid', false, [microsoft]],
  ])(
    'lays out the expired sign-in warning readably in %s window (%s)',
    async (_, size, name, keepWay, offered) => {
      const alice = userNamed('alice');
      const id = `vaskor.${alice.account_id}.${alice.id}`;
      const expired = service.tokens.sign(
        { sub: alice.id, account_id: alice.account_id, username: 'alice' },
        -60,
      );
      page = await browser.context.newPage();
      await page.setViewportSize(size);
      await page.goto(`${site.origin}/index.html`);
      const saved = await page.evaluate(
        ([account, token, keep]) => {
          const creds = JSON.parse(localStorage.getItem('VaskorCredentials')!) as Record<
            string,
            { token: string; signIn?: string }
          >;
          const before = JSON.stringify(creds);
          creds[account].token = token;
          if (!keep) delete creds[account].signIn;
          localStorage.setItem('VaskorCredentials', JSON.stringify(creds));
          return before;
        },
        [id, expired, keepWay] as const,
      );
      try {
        await page.reload();
        await page.locator(`[id="cred-selection-button-${id}"]`).click();
        await page
          .getByRole('alert')
          .filter({ hasText: 'Your login is no longer valid' })
          .waitFor();
        await page.screenshot({ path: join(artifacts, `classic-expired-${name}.png`) });
        const layout = await page.evaluate(expiredWarningLayout);
        expect(layout).toMatchObject({
          grown: [],
          sideways: [],
          buttons: offered,
          buttonsShown: offered,
        });
        expect(layout.lines).toBeLessThanOrEqual(size === defaultWindow ? 2 : 3);
      } finally {
        await page.evaluate((before) => localStorage.setItem('VaskorCredentials', before), saved);
        await page.close();
      }
    },
  );
  it.each([
    ['short', { width: 1600, height: 400 }],
    ['700 px wide', { width: 700, height: 800 }],
    ['500 px wide', { width: 500, height: 800 }],
  ])('lets a model be chosen and its panes reached in a %s window', async (name, size) => {
    page = await browser.context.newPage();
    await page.setViewportSize(size);
    await page.goto(`${site.origin}/index.html`);
    const alice = userNamed('alice');
    await page
      .locator(`[id="cred-selection-button-vaskor.${alice.account_id}.${alice.id}"]`)
      .click();
    const chid = closedStoredChid(alice.account_id);
    // the models are read (whether the list has the room to draw them or not)
    await expect.poll(() => page.locator('#stat').textContent()).toMatch(/^[1-9]\d*\//);
    expect(await page.evaluate(classicAreasLayout)).toEqual({
      cramped: [],
      offSide: [],
      sideways: [],
    });
    await page.locator('#search').fill(chid);
    await page.locator('#search').press('End');
    await page.locator(`[id="${chid}"]`).click();
    await page.locator('#s3-panel.rep-present').getByText('Storage', { exact: true }).click();
    await page.locator('#s3-panel.active-rep').waitFor();
    await page.getByRole('tab', { name: 'Input Script' }).click();
    await page.locator('#simple-tabpanel-0 pre, #simple-tabpanel-0 p').first().waitFor();
    expect(await page.evaluate(classicAreasLayout)).toEqual({
      cramped: [],
      offSide: [],
      sideways: [],
    });
    await page.screenshot({
      path: join(artifacts, `classic-${name.replace(/ /g, '-')}-window.png`),
      fullPage: true,
    });
    // a download's entry (here its failure) can be scrolled to and read
    await page.evaluate((c) => {
      (window as unknown as { __folder: string }).__folder = `/models/${c}`;
    }, chid);
    await page.locator('#s3-panel').getByRole('button', { name: 'Add Local Version' }).click();
    await page.locator('#local-panel.rep-present').waitFor();
    await page.locator('#s3-panel').getByRole('button', { name: 'Download To Local' }).click();
    await page.locator('#transaction-list li.transaction-failed').waitFor({ state: 'attached' });
    await expect.poll(() => page.evaluate(hiddenTransactions), wait).toEqual([]);
    await page.screenshot({
      path: join(artifacts, `classic-${name.replace(/ /g, '-')}-window-transactions.png`),
    });
    await page.close();
  });
});
